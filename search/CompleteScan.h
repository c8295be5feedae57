#pragma once
// The complete number recognition, beside the fixed scan: every mainland
// mobile number in a line of GBK text, in the order they stand, however
// many and however far apart. A number is 11 digits, ASCII or full-width
// (mixed too), written plainly or in groups of 3-4-4, 3-8, 4-3-4 or 7-4
// split by single separators ("-", " ", ".", "－", the ideographic space;
// a no-break space reaches the scan as a space), with or without the
// country code in front ("+86", "86", "0086", "(+86)", "（86）", followed by
// a separator or not). It is listed as its 11 ASCII digits where
// libphonenumber's metadata calls it a mobile number (MobileRanges), and
// never where its digits run on into other digits: the tail of an order,
// bank card, ID or QQ number makes no number.
#include "search/MobileRanges.h"
#include "search/NumberMemory.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <functional>

// Every number of one line, repeats and all, in order; `list` gets a view of
// its 11 ASCII digits, valid during the call.
void findCompleteNumbers(QByteArrayView line, const MobileRanges &ranges,
                         const std::function<void(QByteArrayView number)> &list);

// The numbers of a page's lines in order, repeats and all: the candidates
// that admitCandidates (search/NumberScan.h) then takes through the memory.
QList<QByteArray> completePageCandidates(const QList<QByteArray> &lines, const MobileRanges &ranges);

// The lines of a whole text (CR, LF or CR LF end a line, the text ends at its
// first NUL), as one page, through the memory of a run over files: for every
// number not in `seen`, appended to it when `remember`, `list` is called.
void completeTextNumbers(QByteArrayView text, const MobileRanges &ranges, NumberSet &seen, bool remember,
                         const std::function<void(QByteArrayView number)> &list);
