#pragma once
// The fixed number scan over the lines of one result page: three passes of
// the six prefix steps per line, each step jumping past everything in front
// of its match, a 255-byte window, runs of exactly 11 ASCII digits.
#include "search/NumberMemory.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <array>
#include <functional>

using MobilePrefixArray = std::array<QByteArray, 6>;

// The vector code a scan of a whole text runs on. The widest one this
// processor has is taken at start; the others stay available so that tests
// can see each of them list the same numbers.
enum class ScanPath { Plain, Sse2, Avx2 };
QList<ScanPath> availableScanPaths(); // Plain first, the widest last
ScanPath scanPath();
void setScanPath(ScanPath path); // ignored unless it is available here; for scans begun after it

// The six prefixes in the order the scan tries them.
MobilePrefixArray standardMobilePrefixes(); // "13","15","18","14","16","17"

// Scans `lines` in order. For every accepted candidate not in `seen`:
// appends it to `seen` when `remember` is true, then calls `list` with it.
void scanPageLines(const QList<QByteArray> &lines, const MobilePrefixArray &prefixes, NumberMemory &seen,
                   bool remember, const std::function<void(const QByteArray &number)> &list);

// The same scan for callers that take numbers by the million: `list` gets a
// view of the number inside its line, valid during the call.
void scanPageNumbers(const QList<QByteArray> &lines, const MobilePrefixArray &prefixes, NumberMemory &seen,
                     bool remember, const std::function<void(QByteArrayView number)> &list);

// The scan of `lines` in two halves, for a page read on another thread than
// the one that owns the memory: the candidates the scan accepts, in its
// order, repeats and all (what it lists with an empty memory that keeps
// nothing), and then those of them not in `seen`, as scanPageLines lists
// them.
QList<QByteArray> scanPageCandidates(const QList<QByteArray> &lines, const MobilePrefixArray &prefixes);
void admitCandidates(const QList<QByteArray> &candidates, NumberMemory &seen, bool remember,
                     const std::function<void(const QByteArray &number)> &list);

// The lines of a whole text, as the line readers cut them (CR LF, CR or LF
// end a line; the text ends at its first NUL), scanned as one page. Lists
// what scanPageNumbers lists for those lines, without cutting the text into
// lines first: a stretch without any prefix is passed over at the speed of
// memory.
void scanTextNumbers(QByteArrayView text, const MobilePrefixArray &prefixes, NumberMemory &seen, bool remember,
                     const std::function<void(QByteArrayView number)> &list);
// The same with the memory of a run over files.
void scanTextNumbers(QByteArrayView text, const MobilePrefixArray &prefixes, NumberSet &seen, bool remember,
                     const std::function<void(QByteArrayView number)> &list);
