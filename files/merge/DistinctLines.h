#pragma once
// The first stage after reading: every line of the sources, in order, either
// becomes a number key or, unless it repeats an earlier line, a distinct text
// line. Repeats go before any sorting, so that only distinct lines ever get a
// sort key.
#include "files/merge/LineOrder.h"

#include <QByteArray>

#include <vector>

namespace Merging {

class Watch;

// Takes the lines of the sources' texts, in order: number lines as keys into
// numbers (unsorted, repeats included), other lines once each into lines
// (the first met of repeats). Texts whose lines all became keys are
// released. Reports the Sorting stage up to 400 of 1000.
void takeLines(std::vector<QByteArray> &texts, const Watch &watch, std::vector<quint64> &numbers,
               std::vector<Line> &lines);

} // namespace Merging
