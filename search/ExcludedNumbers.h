#pragma once
// The numbers a run never lists (the exclusion list: numbers already called,
// or whose owners asked not to be contacted), read from number files when a
// run starts and asked about for every number the run would list.
//
// Every mobile number is 11 digits beginning with "1": less 10^10 it is below
// 10^10 < 3 * 2^32, so its top bits choose one of three sorted arrays of
// 4-byte values. A million numbers cost 4 MB and a lookup a binary search
// (twenty steps, nothing next to a page's load); a hash set would cost half
// as much again in empty slots, and the set never changes once read.
#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

class ExcludedNumbers
{
public:
    // The number a line of a number file holds: the first run of exactly 11
    // ASCII digits beginning with "1" that no other digit touches, so that a
    // line of the program's text files, a CSV row (the number in its first
    // field, quoted or not) and a line of one number each give their number,
    // and a header or an empty line none. GBK's second bytes are never ASCII
    // digits, so the bytes are looked at one by one.
    static QByteArrayView numberInLine(QByteArrayView line);

    // Adds the numbers of every line of `text` (CR LF, CR or LF end a line);
    // returns how many lines gave one. contains() needs seal() after.
    qsizetype addLines(QByteArrayView text);
    // Adds one number (11 digits beginning with "1"; anything else is not
    // kept and gives false).
    bool add(QByteArrayView number);
    // Room for up to `more` numbers more in whichever array they fall, so
    // that reading a file never copies what it has read: each array is
    // given the whole room, and the pages of it never written are never
    // taken from the system (a file's size over 12 bytes, its shortest
    // line, bounds its numbers).
    void reserve(qsizetype more);
    // Sorts what was added, repeats dropped. Adding after it is allowed;
    // seal() again before the next lookup.
    void seal();

    // Whether `number` is on the list; false for anything not 11 digits.
    bool contains(QByteArrayView number) const;
    // The distinct numbers held, once sealed.
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The bytes the numbers take (the room reserved and not written aside).
    std::size_t memoryBytes() const;

private:
    static constexpr int BucketCount = 3;
    // The bucket and the 32-bit value of a number; false when it is none.
    static bool split(QByteArrayView number, int &bucket, std::uint32_t &value);
    std::vector<std::uint32_t> m_buckets[BucketCount];
};
