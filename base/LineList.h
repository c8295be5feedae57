#pragma once
// A long list of short lines kept in one buffer: the text the lines were cut
// from, each line's break overwritten with NUL, and where each line starts.
// A list as QList<QByteArray> costs 24 bytes a line besides the text; this
// one costs 4, so a keyword file of a million lines is held at little more
// than its own size.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <initializer_list>
#include <vector>

class LineList
{
public:
    // The most text a list can hold: its offsets are 32-bit.
    static constexpr qint64 MaxTextSize = qint64(0xFFFFFFFF);

    LineList() = default;
    // Copies of the lines; lines hold no NUL (as no line cut from a text does).
    LineList(const QList<QByteArray> &lines);
    LineList(std::initializer_list<QByteArray> lines) : LineList(QList<QByteArray>(lines)) {}
    // Takes the text and the lines' starts: line i runs from starts[i] to
    // starts[i + 1] (starts[size()] ends the last line), less the NULs that
    // end it. The text is at most MaxTextSize bytes.
    LineList(QByteArray text, std::vector<quint32> starts);

    qsizetype size() const { return m_starts.empty() ? 0 : qsizetype(m_starts.size()) - 1; }
    bool isEmpty() const { return size() == 0; }
    void clear();
    // Valid while the list is neither changed nor destroyed.
    QByteArrayView at(qsizetype i) const;
    QList<QByteArray> toList() const;

    friend bool operator==(const LineList &a, const LineList &b);
    friend bool operator!=(const LineList &a, const LineList &b) { return !(a == b); }

private:
    QByteArray m_text;
    std::vector<quint32> m_starts;
};
