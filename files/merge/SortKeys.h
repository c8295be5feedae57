#pragma once
// Where the sort keys live and how the sort sees them. Each distinct line's
// key is made once (ICU's sort key, or under C the folded form) into blocks
// of a few megabytes that never move; the sort itself moves only small
// entries that hold the key's first 8 bytes as an integer, so most
// comparisons never touch the key, and the store keeps the key from its ninth
// byte on (8 bytes a line less). Inline: these are the sort's inner loop.
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Merging {

// A distinct line's place in the sort.
struct SortEntry
{
    static constexpr quint32 NoKey = 0xFFFFFFFFu; // a long line

    quint64 prefix; // the key's first 8 bytes, big end first
    const char *tail; // the key from its ninth byte on
    quint32 keyLength; // the whole key's
    quint32 line;

    bool hasKey() const { return keyLength != NoKey; }
};

inline quint64 keyPrefix(const char *key, qsizetype length)
{
    uchar first[8] = {};
    std::memcpy(first, key, size_t(std::min<qsizetype>(length, 8)));
    quint64 prefix = 0;
    for (uchar b : first)
        prefix = prefix << 8 | b;
    return prefix;
}

// Two keys whose first 8 bytes are equal, by the rest.
inline int compareTails(const char *a, qsizetype na, const char *b, qsizetype nb)
{
    const qsizetype common = std::min(na, nb) - 8;
    if (common > 0) {
        const int c = std::memcmp(a, b, size_t(common));
        if (c != 0)
            return c;
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// A whole key against an entry's.
inline int compareWithEntry(const char *key, qsizetype length, const SortEntry &entry)
{
    const quint64 prefix = keyPrefix(key, length);
    if (prefix != entry.prefix)
        return prefix < entry.prefix ? -1 : 1;
    return compareTails(key + std::min<qsizetype>(length, 8), length, entry.tail, entry.keyLength);
}

// Keys made by one thread, in blocks that never move.
class KeyStore
{
public:
    // Room for at least `size` bytes; the pointer stays valid.
    char *reserve(qsizetype size)
    {
        if (m_free < size) {
            const qsizetype chunk = std::max(size, Chunk);
            m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size_t(chunk)));
            m_next = m_chunks.back().get();
            m_free = chunk;
        }
        return m_next;
    }
    qsizetype room() const { return m_free; }
    void take(qsizetype size)
    {
        m_next += size;
        m_free -= size;
    }

private:
    static constexpr qsizetype Chunk = qsizetype(4) << 20;

    std::vector<std::unique_ptr<char[]>> m_chunks;
    char *m_next = nullptr;
    qsizetype m_free = 0;
};

} // namespace Merging
