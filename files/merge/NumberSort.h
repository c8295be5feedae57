#pragma once
// Sorting the number keys. A file of numbers is millions of keys that share
// their first nibble and mostly their second: a radix sort on their bytes,
// most significant first and in place, takes a key a few times where a
// comparison sort compares it some twenty times, and needs no second array
// as big as the first (the keys are most of the merge's memory).
#include <QtGlobal>

#include <vector>

namespace Merging {

// Sorts `keys` ascending and drops the repeats.
void sortDistinctKeys(std::vector<quint64> &keys);

} // namespace Merging
