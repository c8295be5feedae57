#include "files/merge/NumberSort.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Merging {

namespace {

// Below this many keys a comparison sort is quicker than another pass.
constexpr std::size_t SmallRun = 64;

// Sorts [keys, keys + count), whose bytes above `shift + 8` are all alike.
void sortByByte(quint64 *keys, std::size_t count, int shift)
{
    for (;;) {
        if (count < SmallRun) {
            std::sort(keys, keys + count);
            return;
        }
        std::size_t bucketSize[256] = {};
        for (std::size_t i = 0; i < count; ++i)
            ++bucketSize[(keys[i] >> shift) & 255];
        // A byte every key shares (the low bytes of short numbers, the first
        // digits of mobile numbers) costs its count and no moves.
        if (bucketSize[(keys[0] >> shift) & 255] == count) {
            if (shift == 0)
                return; // all equal
            shift -= 8;
            continue;
        }
        std::size_t next[256], end[256];
        std::size_t at = 0;
        for (int b = 0; b < 256; ++b) {
            next[b] = at;
            at += bucketSize[b];
            end[b] = at;
        }
        // Each key goes straight to its bucket, swapping out the key there,
        // until every bucket holds only its own.
        for (int b = 0; b < 256; ++b) {
            while (next[b] < end[b]) {
                quint64 key = keys[next[b]];
                unsigned byte = unsigned(key >> shift) & 255u;
                while (byte != unsigned(b)) {
                    std::swap(key, keys[next[byte]++]);
                    byte = unsigned(key >> shift) & 255u;
                }
                keys[next[b]++] = key;
            }
        }
        if (shift == 0)
            return;
        std::size_t from = 0;
        for (int b = 0; b < 256; ++b) {
            if (bucketSize[b] > 1)
                sortByByte(keys + from, bucketSize[b], shift - 8);
            from += bucketSize[b];
        }
        return;
    }
}

// Up to this many keys a part is sorted through a copy beside it, which
// stays in the processor's cache; a bigger one (millions of keys that share
// their first four digits) is sorted in place, so that the copy never
// costs memory the keys would notice.
constexpr std::size_t CopiedPart = std::size_t(1) << 16;

// Sorts [keys, keys + count), whose top 16 bits are all alike: a pass of
// counting and moving per byte that differs among them, lowest first, each
// between the keys and `scratch`.
void sortCachedPart(quint64 *keys, std::size_t count, std::vector<quint64> &scratch)
{
    if (count < SmallRun) {
        std::sort(keys, keys + count);
        return;
    }
    if (count > CopiedPart) {
        sortByByte(keys, count, 40);
        return;
    }
    quint64 any = 0, all = ~quint64(0);
    for (std::size_t i = 0; i < count; ++i) {
        any |= keys[i];
        all &= keys[i];
    }
    const quint64 differs = any ^ all;
    if (scratch.size() < count)
        scratch.resize(CopiedPart);
    quint64 *from = keys;
    quint64 *to = scratch.data();
    for (int shift = 0; shift < 48; shift += 8) {
        if (((differs >> shift) & 255) == 0)
            continue; // every key has this byte: it orders nothing
        std::size_t at[256] = {};
        for (std::size_t i = 0; i < count; ++i)
            ++at[(from[i] >> shift) & 255];
        std::size_t sum = 0;
        for (std::size_t &a : at)
            sum += std::exchange(a, sum);
        for (std::size_t i = 0; i < count; ++i)
            to[at[(from[i] >> shift) & 255]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys)
        std::copy(from, from + count, keys);
}

// The first pass over many keys by their top 16 bits, then each part by
// bytes. Number keys share their first digit and mostly their second, so a
// first pass by a byte would make six parts of a million keys each, whose
// moves miss the caches; by 16 bits it makes hundreds of parts that each fit
// in them. The bucket heads of a pass stay cached too.
void sortByTopHalfword(quint64 *keys, std::size_t count)
{
    constexpr int Shift = 48;
    constexpr std::size_t Buckets = std::size_t(1) << 16;
    std::vector<std::size_t> bucketSize(Buckets), next(Buckets), end(Buckets);
    for (std::size_t i = 0; i < count; ++i)
        ++bucketSize[std::size_t(keys[i] >> Shift)];
    std::size_t at = 0;
    for (std::size_t b = 0; b < Buckets; ++b) {
        next[b] = at;
        at += bucketSize[b];
        end[b] = at;
    }
    for (std::size_t b = 0; b < Buckets; ++b) {
        while (next[b] < end[b]) {
            quint64 key = keys[next[b]];
            std::size_t top = std::size_t(key >> Shift);
            while (top != b) {
                std::swap(key, keys[next[top]++]);
                top = std::size_t(key >> Shift);
            }
            keys[next[b]++] = key;
        }
    }
    std::vector<quint64> scratch;
    std::size_t from = 0;
    for (std::size_t b = 0; b < Buckets; ++b) {
        if (bucketSize[b] > 1)
            sortCachedPart(keys + from, bucketSize[b], scratch);
        from += bucketSize[b];
    }
}

// Below this many keys the first pass by 16 bits costs more than it saves.
constexpr std::size_t ManyKeys = std::size_t(1) << 18;

} // namespace

void sortDistinctKeys(std::vector<quint64> &keys)
{
    if (keys.size() >= ManyKeys)
        sortByTopHalfword(keys.data(), keys.size());
    else if (!keys.empty())
        sortByByte(keys.data(), keys.size(), 56);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

} // namespace Merging
