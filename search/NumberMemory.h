#pragma once
// The remembered numbers that suppress repeats. It keeps the numbers in the
// order they were first remembered (that order is what the program shows and
// reasons about), and answers "seen before?" without walking the list, so a
// page costs the same with a million remembered numbers as with none.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <vector>

class NumberMemory
{
public:
    bool contains(QByteArrayView number) const;
    void append(const QByteArray &number);
    // The scan's question and answer in one lookup: true when `number` is not
    // remembered yet, in which case it is appended if `remember` is set.
    bool admit(QByteArrayView number, bool remember);
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The remembered numbers, oldest first.
    QList<QByteArray> toList() const;

private:
    // Every entry the scan remembers is 11 ASCII digits, so it is kept as its
    // value (below 10^11); anything else is kept as bytes in m_other and its
    // entry holds OtherTag plus the index there. That keeps a million numbers
    // in a few megabytes instead of a million heap strings.
    static constexpr std::uint64_t OtherTag = std::uint64_t(1) << 63;

    struct Probe
    {
        bool digits = false;     // 11 ASCII digits, kept as a value
        std::uint64_t value = 0; // that value
        std::uint64_t hash = 0;
    };
    static Probe probe(QByteArrayView number);
    bool matches(std::uint64_t entry, QByteArrayView number, const Probe &p) const;
    std::size_t findSlot(QByteArrayView number, const Probe &p) const;
    void reserveOneMore();
    void appendAt(std::size_t slot, QByteArrayView number, const Probe &p);
    void rehash(std::size_t slotCount);

    std::vector<std::uint64_t> m_entries;  // insertion order
    QList<QByteArray> m_other;             // entries that are not 11 digits
    // Open addressing: a slot holds an entry itself (so a lookup touches one
    // place in memory, not two) or EmptySlot. Its size is a power of two and
    // at most half of it is used.
    static constexpr std::uint64_t EmptySlot = ~std::uint64_t(0);
    std::vector<std::uint64_t> m_slots;
    int m_shift = 64; // 64 - log2(slot count)
};
