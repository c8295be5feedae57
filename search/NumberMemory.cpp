#include "search/NumberMemory.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr qsizetype DigitCount = 11;
constexpr std::size_t FirstSlotCount = 64;
// Old slots moved into the new table with every insert while it grows. Two
// would do (the old table has S slots, and the new one is half full after
// S / 2 more inserts); sixteen finish early and keep the lookups that have
// to ask both tables rare.
constexpr std::size_t SlotsMovedPerInsert = 16;


// Fibonacci hashing: the slot is taken from the top bits of the product.
inline std::uint64_t mix(std::uint64_t x)
{
    // The product wraps modulo 2^64. The factor is odd, so two different values never share a full
    // hash; they can only share the top bits that choose the slot.
    return x * 0x9E3779B97F4A7C15ull;
}

// The value of 11 ASCII digits, or false when `number` is not that.
inline bool elevenDigitValue(QByteArrayView number, std::uint64_t &value)
{
    if (number.size() != DigitCount)
        return false;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight digits at once: each byte checked to be '0'..'9', then
        // the bytes folded pairwise into the value (first byte highest).
        std::uint64_t eight;
        std::memcpy(&eight, number.data(), sizeof eight);
        constexpr std::uint64_t Ones = 0x0101010101010101ull;
        const std::uint64_t notDigit =
            ((eight & (0xF0 * Ones)) ^ (0x30 * Ones)) | (((eight + 0x06 * Ones) & (0xF0 * Ones)) ^ (0x30 * Ones));
        const unsigned a = static_cast<unsigned char>(number[8]) - unsigned('0');
        const unsigned b = static_cast<unsigned char>(number[9]) - unsigned('0');
        const unsigned c = static_cast<unsigned char>(number[10]) - unsigned('0');
        if (notDigit != 0 || a >= 10 || b >= 10 || c >= 10)
            return false;
        std::uint64_t v = eight - 0x30 * Ones;
        v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
        v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
        v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
        value = v * 1000 + a * 100 + b * 10 + c;
        return true;
    } else {
        std::uint64_t v = 0;
        for (char c : number) {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + std::uint64_t(c - '0');
        }
        value = v;
        return true;
    }
}

} // namespace

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

// With `prefault`, the pages are all asked for in one call rather than one
// fault each as slots are first written: for a table that is about to be
// filled all over at once. On this program's virtual machines a fault of
// fresh memory was the dearest part of a new number (see bench/README.md).
void *zeroedBlock(std::size_t slotCount, std::size_t slotSize, bool prefault)
{
    const std::size_t bytes = slotCount * slotSize;
    // A block this big comes straight from the system, zeroed page by page
    // as it is first written.
    void *block = std::calloc(slotCount, slotSize);
    if (!block)
        throw std::bad_alloc();
#ifdef __linux__
    if (bytes >= 2 * HugePage) {
        // The whole huge pages inside the block; the kernel may decline.
        const auto from = (reinterpret_cast<std::uintptr_t>(block) + HugePage - 1) & ~(HugePage - 1);
        const auto to = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(HugePage - 1);
        if (to > from) {
            madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
            if (prefault)
                madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE); // older kernels decline
#endif
        }
    }
#else
    Q_UNUSED(prefault);
#endif
    return block;
}

std::uint64_t *zeroedSlots(std::size_t slotCount, bool prefault)
{
    return static_cast<std::uint64_t *>(zeroedBlock(slotCount, sizeof(std::uint64_t), prefault));
}

} // namespace

NumberMemory::Table::Table(std::size_t slotCount, bool prefault)
{
    int bits = 0;
    while ((std::size_t(1) << bits) < slotCount)
        ++bits;
    m_mask = (std::size_t(1) << bits) - 1;
    m_shift = 64 - bits;
    m_slots = zeroedSlots(m_mask + 1, prefault);
}

NumberMemory::Table::Table(const Table &other) : m_mask(other.m_mask), m_shift(other.m_shift)
{
    if (other.isNull())
        return;
    m_slots = zeroedSlots(slotCount(), false);
    std::memcpy(m_slots, other.m_slots, slotCount() * sizeof(std::uint64_t));
}

NumberMemory::Table::Table(Table &&other) noexcept
    : m_slots(std::exchange(other.m_slots, nullptr)), m_mask(std::exchange(other.m_mask, 0)),
      m_shift(std::exchange(other.m_shift, 64))
{
}

NumberMemory::Table &NumberMemory::Table::operator=(Table other) noexcept
{
    std::swap(m_slots, other.m_slots);
    std::swap(m_mask, other.m_mask);
    std::swap(m_shift, other.m_shift);
    return *this;
}

NumberMemory::Table::~Table()
{
    std::free(m_slots);
}

std::uint64_t *NumberMemory::Table::takeBlock(std::size_t &bytes)
{
    bytes = isNull() ? 0 : slotCount() * sizeof(std::uint64_t);
    std::uint64_t *block = std::exchange(m_slots, nullptr);
    m_mask = 0;
    m_shift = 64;
    return block;
}

NumberMemory::RetiredBlock::~RetiredBlock()
{
    std::free(m_block);
}

void NumberMemory::RetiredBlock::retire(std::uint64_t *block, std::size_t bytes)
{
    std::free(std::exchange(m_block, nullptr));
    if (bytes < (std::size_t(1) << 20)) {
        std::free(block); // quick to give back whole
        return;
    }
    m_block = block;
    m_bytes = bytes;
    m_returned = 0;
}

void NumberMemory::RetiredBlock::returnSome()
{
    if (!m_block)
        return;
#ifdef __linux__
    // 64 pages an insert: a table of 64 MiB is back with the system after
    // 256 inserts, none of which waits long.
    constexpr std::size_t Piece = std::size_t(256) << 10;
    const auto begin = reinterpret_cast<std::uintptr_t>(m_block);
    const std::uintptr_t pageSize = 4096;
    const std::uintptr_t from = (begin + m_returned + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t to = std::min<std::uintptr_t>(begin + m_bytes, from + Piece) & ~(pageSize - 1);
    if (to > from) {
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
        m_returned = to - begin;
        if (m_returned + pageSize < m_bytes)
            return;
    }
#endif
    std::free(std::exchange(m_block, nullptr)); // what is left of it is small by now
}

void NumberMemory::Table::release()
{
    std::free(m_slots);
    m_slots = nullptr;
    m_mask = 0;
    m_shift = 64;
}

NumberMemory::Probe NumberMemory::probe(QByteArrayView number)
{
    Probe p;
    if (elevenDigitValue(number, p.value)) {
        p.digits = true;
        p.hash = mix(p.value);
        return p;
    }
    p.hash = mix(qHash(number) ^ OtherTag);
    return p;
}

// The tables store no hashes, so a move computes them again. The result must equal what probe()
// gave at insertion, or the entry would land where no lookup starts.
std::uint64_t NumberMemory::hashOf(std::uint64_t entry) const
{
    return (entry & OtherTag) ? probe(m_other.at(qsizetype(entry & ~OtherTag))).hash : mix(entry);
}

// The slot must not be empty, since 0 - 1 would wrap to a tagged entry with a senseless index. The
// offset of one lets 00000000000, whose value is 0, be told from an empty slot.
bool NumberMemory::matches(std::uint64_t held, QByteArrayView number, const Probe &p) const
{
    const std::uint64_t entry = held - 1;
    if (p.digits)
        return entry == p.value; // tagged entries have the top bit set and never equal a value
    return (entry & OtherTag) && QByteArrayView(m_other.at(qsizetype(entry & ~OtherTag))) == number;
}

// Returns the slot of the number or the empty slot where it belongs. The table must not be null,
// and the search ends because at least half of the slots are empty.
std::size_t NumberMemory::findSlot(const Table &table, QByteArrayView number, const Probe &p) const
{
    std::size_t slot = table.home(p.hash);
    for (;;) {
        const std::uint64_t held = table.at(slot);
        if (held == EmptySlot || matches(held, number, p))
            return slot;
        slot = table.next(slot);
    }
}

bool NumberMemory::found(QByteArrayView number, const Probe &p) const
{
    if (m_table.at(findSlot(m_table, number, p)) != EmptySlot)
        return true;
    return !m_oldTable.isNull() && m_oldTable.at(findSlot(m_oldTable, number, p)) != EmptySlot;
}

bool NumberMemory::contains(QByteArrayView number) const
{
    // Before the first number there is no table to search.
    if (m_count == 0)
        return false;
    return found(number, probe(number));
}

std::uint64_t NumberMemory::entryAt(qsizetype index) const
{
    return m_blocks[std::size_t(index / BlockSize)][std::size_t(index % BlockSize)];
}

void NumberMemory::pushEntry(std::uint64_t entry)
{
    if (m_blocks.empty() || qsizetype(m_blocks.back().size()) == BlockSize) {
        m_blocks.emplace_back();
        // Reserved in full, so filling a block never moves its entries.
        m_blocks.back().reserve(std::size_t(BlockSize));
    }
    m_blocks.back().push_back(entry);
    ++m_count;
}

void NumberMemory::moveSomeToNewTable()
{
    const std::size_t stop = std::min(m_oldTable.slotCount(), m_moveCursor + SlotsMovedPerInsert);
    for (; m_moveCursor < stop; ++m_moveCursor) {
        const std::uint64_t held = m_oldTable.at(m_moveCursor);
        if (held == EmptySlot)
            continue;
        std::size_t slot = m_table.home(hashOf(held - 1));
        // A repeated entry (append allows one) stays where its first copy is.
        while (m_table.at(slot) != EmptySlot && m_table.at(slot) != held)
            slot = m_table.next(slot);
        m_table.set(slot, held);
    }
    if (m_moveCursor == m_oldTable.slotCount()) {
        if (m_growth == Growth::Gradual) {
            std::size_t bytes = 0;
            std::uint64_t *block = m_oldTable.takeBlock(bytes);
            m_retired.retire(block, bytes);
        } else {
            m_oldTable.release();
        }
        m_moveCursor = 0;
    }
}

void NumberMemory::reserveOneMore()
{
    if (m_table.isNull()) {
        m_table = Table(FirstSlotCount);
        return;
    }
    if (!m_retired.isEmpty())
        m_retired.returnSome();
    if (!m_oldTable.isNull())
        moveSomeToNewTable();
    // The window's table stays at most half full, so that its lookups stay
    // short while it grows a few slots at a time; one that grows at once may
    // fill three quarters: a run of millions of numbers then holds a table
    // half as big, whose fresh pages were the dearest part of a new number,
    // and the longer probes stay within a cache line or two.
    const std::size_t used = std::size_t(m_count + 1);
    if (m_growth == Growth::AtOnce ? used * 4 <= m_table.slotCount() * 3 : used * 2 <= m_table.slotCount())
        return;
    // Never the case at this pace, but two tables in flight would lose track.
    while (!m_oldTable.isNull())
        moveSomeToNewTable();
    // Grown at once, the new table is written all over straight away.
    m_oldTable = Table(m_table.slotCount() * 2, m_growth == Growth::AtOnce);
    std::swap(m_table, m_oldTable);
    m_moveCursor = 0;
    if (m_growth == Growth::AtOnce) {
        while (!m_oldTable.isNull())
            moveSomeToNewTable();
    }
}

void NumberMemory::appendAt(std::size_t slot, QByteArrayView number, const Probe &p)
{
    std::uint64_t entry = p.value;
    if (!p.digits) {
        entry = OtherTag | std::uint64_t(m_other.size());
        m_other.append(number.toByteArray());
    }
    pushEntry(entry);
    if (m_table.at(slot) == EmptySlot)
        m_table.set(slot, entry + 1);
}

void NumberMemory::append(const QByteArray &number)
{
    // A list may hold a number twice (the scan never asks for that, but the
    // order and count of what was appended are kept all the same); the
    // table only needs to find one of them.
    reserveOneMore();
    const Probe p = probe(number);
    const std::size_t slot = findSlot(m_table, number, p);
    const bool inOldTable = !m_oldTable.isNull() && m_table.at(slot) == EmptySlot
                            && m_oldTable.at(findSlot(m_oldTable, number, p)) != EmptySlot;
    std::uint64_t entry = p.value;
    if (!p.digits) {
        entry = OtherTag | std::uint64_t(m_other.size());
        m_other.append(number);
    }
    pushEntry(entry);
    if (m_table.at(slot) == EmptySlot && !inOldTable)
        m_table.set(slot, entry + 1);
}

bool NumberMemory::admit(QByteArrayView number, bool remember)
{
    if (!remember && m_count == 0)
        return true;
    return admitProbed(number, probe(number), remember);
}

bool NumberMemory::admitProbed(QByteArrayView number, const Probe &p, bool remember)
{
    if (remember)
        reserveOneMore(); // before the lookup, so the slot found stays valid
    else if (m_count == 0)
        return true;
    const std::size_t slot = findSlot(m_table, number, p);
    if (m_table.at(slot) != EmptySlot)
        return false;
    // Without this, a number not yet moved would pass as new.
    if (!m_oldTable.isNull() && m_oldTable.at(findSlot(m_oldTable, number, p)) != EmptySlot)
        return false;
    if (remember)
        appendAt(slot, number, p);
    return true;
}

void NumberMemory::admitAll(const QByteArrayView *numbers, int count, bool remember, bool *admitted)
{
    if (!remember && m_count == 0) {
        std::fill(admitted, admitted + count, true);
        return;
    }
    constexpr int Batch = 64;
    Probe probes[Batch];
    for (int from = 0; from < count; from += Batch) {
        const int n = std::min(Batch, count - from);
        for (int i = 0; i < n; ++i) {
            probes[i] = probe(numbers[from + i]);
#if defined(__GNUC__) || defined(__clang__)
            if (!m_table.isNull())
                __builtin_prefetch(m_table.address(m_table.home(probes[i].hash)));
            if (!m_oldTable.isNull())
                __builtin_prefetch(m_oldTable.address(m_oldTable.home(probes[i].hash)));
#endif
        }
        for (int i = 0; i < n; ++i)
            admitted[from + i] = admitProbed(numbers[from + i], probes[i], remember);
    }
}

QList<QByteArray> NumberMemory::toList() const
{
    QList<QByteArray> list;
    list.reserve(size());
    for (qsizetype i = 0; i < m_count; ++i) {
        std::uint64_t entry = entryAt(i);
        if (entry & OtherTag) {
            list.append(m_other.at(qsizetype(entry & ~OtherTag)));
            continue;
        }
        // Filled from the right over zeros, so leading zeros that the value lost come back: 13
        // becomes 00000000013.
        QByteArray digits(DigitCount, '0');
        for (qsizetype j = DigitCount - 1; j >= 0 && entry != 0; --j) {
            digits[j] = char('0' + entry % 10);
            entry /= 10;
        }
        list.append(digits);
    }
    return list;
}

namespace {

constexpr std::size_t FirstHalfSlots = 1024;

} // namespace

NumberSet::Half::~Half()
{
    std::free(cells);
}

std::size_t NumberSet::Half::find(std::uint32_t held, std::uint64_t hash) const
{
    std::size_t slot = home(hash);
    while (cells[slot] != 0 && cells[slot] != held)
        slot = (slot + 1) & mask;
    return slot;
}

void NumberSet::Half::reserveOneMore()
{
    // At most three quarters full, as NumberMemory's table that grows at once.
    if (cells && (used + 1) * 4 <= (mask + 1) * 3)
        return;
    const std::size_t count = cells ? (mask + 1) * 2 : FirstHalfSlots;
    // Written all over straight away: its pages are asked for in one call.
    auto *grown = static_cast<std::uint32_t *>(zeroedBlock(count, sizeof(std::uint32_t), cells != nullptr));
    const int grownShift = 64 - std::countr_zero(count);
    const std::size_t grownMask = count - 1;
    for (std::size_t i = 0; cells && i <= mask; ++i) {
        const std::uint32_t held = cells[i];
        if (held == 0)
            continue;
        std::size_t slot = std::size_t(mix(held) >> grownShift);
        while (grown[slot] != 0)
            slot = (slot + 1) & grownMask;
        grown[slot] = held;
    }
    std::free(cells);
    cells = grown;
    mask = grownMask;
    shift = grownShift;
}

NumberSet::Probe NumberSet::probe(QByteArrayView number)
{
    Probe p;
    std::uint64_t value = 0;
    if (elevenDigitValue(number, value) && value >= LowestValue && value <= HighestValue) {
        const std::uint64_t key = value - LowestValue; // below 6 * 10^9 < 2^33
        p.half = int(key & 1);
        p.held = std::uint32_t(key >> 1) + 1; // at most 3 * 10^9: never wraps to the empty zero
        p.hash = mix(p.held);
    }
    return p;
}

bool NumberSet::contains(QByteArrayView number) const
{
    const Probe p = probe(number);
    if (p.half < 0)
        return m_other.contains(number);
    const Half &half = m_halves[p.half];
    return half.cells && half.cells[half.find(p.held, p.hash)] != 0;
}

bool NumberSet::admitProbed(QByteArrayView number, const Probe &p, bool remember)
{
    if (p.half < 0)
        return m_other.admit(number, remember);
    Half &half = m_halves[p.half];
    if (remember)
        half.reserveOneMore(); // before the lookup, so the slot found stays valid
    else if (!half.cells)
        return true;
    const std::size_t slot = half.find(p.held, p.hash);
    if (half.cells[slot] != 0)
        return false;
    if (remember) {
        half.cells[slot] = p.held;
        ++half.used;
    }
    return true;
}

bool NumberSet::admit(QByteArrayView number, bool remember)
{
    return admitProbed(number, probe(number), remember);
}

void NumberSet::admitAll(const QByteArrayView *numbers, int count, bool remember, bool *admitted)
{
    if (!remember && isEmpty()) {
        std::fill(admitted, admitted + count, true);
        return;
    }
    constexpr int Batch = 64;
    Probe probes[Batch];
    for (int from = 0; from < count; from += Batch) {
        const int n = std::min(Batch, count - from);
        for (int i = 0; i < n; ++i) {
            probes[i] = probe(numbers[from + i]);
#if defined(__GNUC__) || defined(__clang__)
            if (probes[i].half >= 0) {
                const Half &half = m_halves[probes[i].half];
                if (half.cells)
                    __builtin_prefetch(half.cells + half.home(probes[i].hash));
            }
#endif
        }
        for (int i = 0; i < n; ++i)
            admitted[from + i] = admitProbed(numbers[from + i], probes[i], remember);
    }
}
