#pragma once
// Lines longer than LongLine get no sort key: they are placed among the
// others one comparison at a time, so that a line of hundreds of megabytes
// never needs a key (and its text in UTF-16) kept beside it. Their folded
// hash is made in pieces for the same reason (FoldedText).
#include "files/merge/LineOrder.h"
#include "files/merge/SortKeys.h"

#include <vector>

class UserCollation;

namespace Merging {

class Watch;

constexpr qsizetype LongLine = qsizetype(1) << 20;

// Puts each of longLines (indexes into lines) into the sorted entries where
// a binary search puts it; its UTF-16 text is made once for its search.
void placeLongLines(const std::vector<quint32> &longLines, const std::vector<Line> &lines,
                    std::vector<SortEntry> &entries, const UserCollation &collation, const Watch &watch);

} // namespace Merging
