#pragma once
// The remembered numbers that suppress repeats. It keeps the numbers in the
// order they were first remembered (that order is what the program shows and
// reasons about), and answers "seen before?" without walking the list, so a
// page costs the same with a million remembered numbers as with none.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <vector>

class NumberMemory
{
public:
    // How the index grows when it fills: a few entries moved with every
    // insert, so that no insert waits long (the window's way), or all of them
    // at once when the time comes, which costs less in all, as no lookup has
    // to ask two tables (the way of a run over files that nobody watches).
    enum class Growth { Gradual, AtOnce };
    explicit NumberMemory(Growth growth = Growth::Gradual) : m_growth(growth) {}

    bool contains(QByteArrayView number) const;
    void append(const QByteArray &number);
    // The scan's question and answer in one lookup: true when `number` is not
    // remembered yet, in which case it is appended if `remember` is set.
    bool admit(QByteArrayView number, bool remember);
    qsizetype size() const { return m_count; }
    bool isEmpty() const { return size() == 0; }
    // The remembered numbers, oldest first.
    QList<QByteArray> toList() const;

    // admit() for `count` numbers in a row, answered as one by one in that
    // order (a repeat later in the row is known by then): `admitted[i]` for
    // `numbers[i]`. The places of all of them are fetched before the first
    // answer, so the memory latency of the lookups overlaps.
    void admitAll(const QByteArrayView *numbers, int count, bool remember, bool *admitted);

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
    std::uint64_t hashOf(std::uint64_t entry) const;

    // Open addressing with linear probing. A slot holds its entry plus one,
    // so that an empty slot is zero. A table is one zeroed block: the system
    // hands out the zeros of a big one page by page as slots are first
    // written, so a table of millions of slots is never cleared in one go,
    // unless it is about to be filled at once (Growth::AtOnce), when all of
    // its pages are asked for in one call. On Linux a big table asks for huge
    // pages (2 MiB), so that a random slot of a table of a hundred megabytes
    // costs one walk of the page tables in a hundred instead of one each.
    class Table
    {
    public:
        Table() = default;
        explicit Table(std::size_t slotCount, bool prefault = false);
        Table(const Table &other);
        Table(Table &&other) noexcept;
        Table &operator=(Table other) noexcept;
        ~Table();

        bool isNull() const { return m_slots == nullptr; }
        std::size_t slotCount() const { return m_mask + 1; }
        std::size_t home(std::uint64_t hash) const { return std::size_t(hash >> m_shift); }
        std::size_t next(std::size_t slot) const { return (slot + 1) & m_mask; }
        std::uint64_t at(std::size_t slot) const { return m_slots[slot]; }
        void set(std::size_t slot, std::uint64_t held) { m_slots[slot] = held; }
        const std::uint64_t *address(std::size_t slot) const { return m_slots + slot; }
        void release();
        // Leaves the table null and hands its block to the caller, who frees it.
        std::uint64_t *takeBlock(std::size_t &bytes);

    private:
        std::uint64_t *m_slots = nullptr;
        std::size_t m_mask = 0;
        int m_shift = 64;
    };
    static constexpr std::uint64_t EmptySlot = 0;

    // A replaced table's block, handed back to the system a piece with every
    // insert rather than at once: tens of megabytes of small pages given back
    // in one go held the inserting thread for 5 ms here.
    class RetiredBlock
    {
    public:
        RetiredBlock() = default;
        RetiredBlock(const RetiredBlock &) {}
        RetiredBlock &operator=(const RetiredBlock &) { return *this; }
        ~RetiredBlock();
        void retire(std::uint64_t *block, std::size_t bytes); // frees one retired before
        void returnSome();
        bool isEmpty() const { return m_block == nullptr; }

    private:
        std::uint64_t *m_block = nullptr;
        std::size_t m_bytes = 0;
        std::size_t m_returned = 0;
    };

    bool admitProbed(QByteArrayView number, const Probe &p, bool remember);
    bool matches(std::uint64_t held, QByteArrayView number, const Probe &p) const;
    std::size_t findSlot(const Table &table, QByteArrayView number, const Probe &p) const;
    bool found(QByteArrayView number, const Probe &p) const;
    void reserveOneMore();
    void moveSomeToNewTable();
    void appendAt(std::size_t slot, QByteArrayView number, const Probe &p);
    std::uint64_t entryAt(qsizetype index) const;
    void pushEntry(std::uint64_t entry);

    // Insertion order, in fixed blocks: a growing list never copies what it
    // already holds.
    static constexpr qsizetype BlockSize = 1 << 16;
    std::vector<std::vector<std::uint64_t>> m_blocks;
    qsizetype m_count = 0;
    QList<QByteArray> m_other; // entries that are not 11 digits

    // At most half of the table is used (three quarters with
    // Growth::AtOnce). When it would pass that, a table
    // twice the size takes over for new entries, and the old table's slots
    // move into it a few with every insert, walked from the first: an
    // entry's place is taken from the top bits of its hash, so the old
    // table is read in order and the new one written nearly in order, with
    // no wait for memory. Until all have moved, a lookup that misses in the
    // new table asks the old one too. No insert ever waits for the whole
    // memory to be copied.
    Table m_table;
    Table m_oldTable;
    std::size_t m_moveCursor = 0; // the old table's slots before this one have moved
    Growth m_growth = Growth::Gradual;
    RetiredBlock m_retired;
};

// The repeat memory of a run over files that nobody watches (harvelo-cli
// extract): only "seen before?", grown at once, in no order. Every number the
// scan lists is 11 digits from 13000000000 to 18999999999, so its value less
// 13000000000 is below 2^33: its low bit chooses one of two tables, and a slot
// of 4 bytes holds the rest plus one. Half the bytes of NumberMemory's 8-byte
// slots, and no list of the order: at millions of numbers the fresh pages of
// the table were the dearest part of a run. Anything else asked of it is kept
// in a NumberMemory beside.
class NumberSet
{
public:
    NumberSet() = default;
    NumberSet(const NumberSet &) = delete;
    NumberSet &operator=(const NumberSet &) = delete;

    bool contains(QByteArrayView number) const;
    // True when `number` is not in the set yet; it is added if `remember` is set.
    bool admit(QByteArrayView number, bool remember);
    // admit() for `count` numbers in a row, answered as one by one in that
    // order, with the places of all of them fetched before the first answer.
    void admitAll(const QByteArrayView *numbers, int count, bool remember, bool *admitted);
    qsizetype size() const { return qsizetype(m_halves[0].used + m_halves[1].used) + m_other.size(); }
    bool isEmpty() const { return size() == 0; }

    // The values a 4-byte slot can stand for.
    static constexpr std::uint64_t LowestValue = 13000000000ull;
    static constexpr std::uint64_t HighestValue = 18999999999ull;

private:
    struct Probe
    {
        int half = -1;          // the table, or -1: kept in m_other
        std::uint32_t held = 0; // what its slot holds
        std::uint64_t hash = 0;
    };
    static Probe probe(QByteArrayView number);

    // Open addressing with linear probing; zero is an empty slot. The home
    // of an entry is the top bits of its hash, so a table twice as big is
    // written nearly in order when the old one is read in order.
    struct Half
    {
        std::uint32_t *cells = nullptr;
        std::size_t mask = 0;
        int shift = 64;
        std::size_t used = 0;
        ~Half();
        std::size_t home(std::uint64_t hash) const { return std::size_t(hash >> shift); }
        std::size_t find(std::uint32_t held, std::uint64_t hash) const;
        void reserveOneMore();
    };
    bool admitProbed(QByteArrayView number, const Probe &p, bool remember);

    Half m_halves[2];
    NumberMemory m_other{NumberMemory::Growth::AtOnce};
};
