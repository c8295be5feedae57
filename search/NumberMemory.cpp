#include "search/NumberMemory.h"

#include <QHashFunctions>


namespace {

constexpr qsizetype DigitCount = 11;

// Fibonacci hashing: the slot is taken from the top bits of the product.
inline std::uint64_t mix(std::uint64_t x)
{
    return x * 0x9E3779B97F4A7C15ull;
}

} // namespace

NumberMemory::Probe NumberMemory::probe(QByteArrayView number)
{
    Probe p;
    if (number.size() == DigitCount) {
        std::uint64_t value = 0;
        bool digits = true;
        for (char c : number) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            value = value * 10 + std::uint64_t(c - '0');
        }
        if (digits) {
            p.digits = true;
            p.value = value;
            p.hash = mix(value);
            return p;
        }
    }
    p.hash = mix(qHash(number) ^ OtherTag);
    return p;
}

bool NumberMemory::matches(std::uint64_t entry, QByteArrayView number, const Probe &p) const
{
    if (p.digits)
        return entry == p.value; // tagged entries have the top bit set and never equal a value
    return (entry & OtherTag) && QByteArrayView(m_other.at(qsizetype(entry & ~OtherTag))) == number;
}

std::size_t NumberMemory::findSlot(QByteArrayView number, const Probe &p) const
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = std::size_t(p.hash >> m_shift);
    for (;;) {
        const std::uint64_t held = m_slots[slot];
        if (held == EmptySlot || matches(held, number, p))
            return slot;
        slot = (slot + 1) & mask;
    }
}

bool NumberMemory::contains(QByteArrayView number) const
{
    if (m_entries.empty())
        return false;
    const Probe p = probe(number);
    return m_slots[findSlot(number, p)] != EmptySlot;
}

void NumberMemory::rehash(std::size_t slotCount)
{
    int bits = 0;
    while ((std::size_t(1) << bits) < slotCount)
        ++bits;
    m_slots.assign(std::size_t(1) << bits, EmptySlot);
    m_shift = 64 - bits;
    const std::size_t mask = m_slots.size() - 1;
    for (const std::uint64_t entry : m_entries) {
        const std::uint64_t hash = (entry & OtherTag) ? probe(m_other.at(qsizetype(entry & ~OtherTag))).hash
                                                      : mix(entry);
        std::size_t slot = std::size_t(hash >> m_shift);
        while (m_slots[slot] != EmptySlot && m_slots[slot] != entry)
            slot = (slot + 1) & mask;
        m_slots[slot] = entry; // a repeated entry lands on its first copy
    }
}

void NumberMemory::reserveOneMore()
{
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        rehash(m_slots.empty() ? 64 : m_slots.size() * 2);
}

void NumberMemory::appendAt(std::size_t slot, QByteArrayView number, const Probe &p)
{
    std::uint64_t entry = p.value;
    if (!p.digits) {
        entry = OtherTag | std::uint64_t(m_other.size());
        m_other.append(number.toByteArray());
    }
    m_entries.push_back(entry);
    if (m_slots[slot] == EmptySlot)
        m_slots[slot] = entry;
}

void NumberMemory::append(const QByteArray &number)
{
    // A list may hold a number twice (the scan never asks for that, but the
    // order and count of what was appended are kept all the same); the
    // table only needs to find one of them.
    reserveOneMore();
    const Probe p = probe(number);
    appendAt(findSlot(number, p), number, p);
}

bool NumberMemory::admit(QByteArrayView number, bool remember)
{
    if (remember)
        reserveOneMore(); // before the lookup, so the slot found stays valid
    else if (m_entries.empty())
        return true;
    const Probe p = probe(number);
    const std::size_t slot = findSlot(number, p);
    if (m_slots[slot] != EmptySlot)
        return false;
    if (remember)
        appendAt(slot, number, p);
    return true;
}

qsizetype NumberMemory::size() const
{
    return qsizetype(m_entries.size());
}

QList<QByteArray> NumberMemory::toList() const
{
    QList<QByteArray> list;
    list.reserve(size());
    for (std::uint64_t entry : m_entries) {
        if (entry & OtherTag) {
            list.append(m_other.at(qsizetype(entry & ~OtherTag)));
            continue;
        }
        QByteArray digits(DigitCount, '0');
        for (qsizetype i = DigitCount - 1; i >= 0 && entry != 0; --i) {
            digits[i] = char('0' + entry % 10);
            entry /= 10;
        }
        list.append(digits);
    }
    return list;
}
