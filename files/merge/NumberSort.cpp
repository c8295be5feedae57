#include "files/merge/NumberSort.h"

#include <algorithm>
#include <cstddef>
#include <utility>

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

} // namespace

void sortDistinctKeys(std::vector<quint64> &keys)
{
    if (!keys.empty())
        sortByByte(keys.data(), keys.size(), 56);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

} // namespace Merging
