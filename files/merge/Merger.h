#pragma once
// The merge's lines from the sources' texts to the output, in its three
// steps after reading: take (numbers as keys, distinct text lines), sort
// (numbers among themselves, text lines by key on both cores, long lines
// placed one by one), and write (the two sorted runs as one).
#include "files/merge/LineOrder.h"
#include "files/merge/SortKeys.h"

#include <QByteArray>

#include <vector>

class TextLineWriter;
class UserCollation;

namespace Merging {

class Watch;

class Merger
{
public:
    Merger(const UserCollation &collation, const Watch &watch) : m_collation(collation), m_watch(watch) {}

    // The texts must stay until the output is written: the lines are views
    // into them.
    void take(std::vector<QByteArray> &texts);
    void sort();
    qsizetype lineCount() const { return qsizetype(m_numbers.size() + m_entries.size()); }
    // Writes the two sorted runs as one; returns the number of lines written.
    qsizetype write(TextLineWriter &writer);

private:
    void makeKeys();
    bool entryLess(const SortEntry &a, const SortEntry &b) const;
    void sortEntries();
    bool numberBefore(qsizetype n, qsizetype t);
    void writeNumbers(qsizetype from, qsizetype to);
    void writeLine(QByteArrayView line);

    const UserCollation &m_collation;
    const Watch &m_watch;
    std::vector<quint64> m_numbers;
    std::vector<Line> m_lines; // distinct text lines, in the order met
    std::vector<SortEntry> m_entries;
    std::vector<quint32> m_longLines;
    KeyStore m_keys;
    KeyStore m_secondKeys;
    TextLineWriter *m_writer = nullptr;
    qsizetype m_written = 0;
    qsizetype m_total = 0;
};

} // namespace Merging
