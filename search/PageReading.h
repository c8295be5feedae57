#pragma once
// What a tick makes of a page's text before the window sees any of it: the
// GBK lines, whether one of them links to a next page, and the numbers the
// scan accepts in them. It touches nothing of the run, so a page of tens of
// megabytes can be read on a thread of its own while the window answers;
// the repeat memory, the list and the journal stay with the window's thread.
#include "search/MobileRanges.h"
#include "search/NumberScan.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct PageReading
{
    QList<QByteArray> lines;      // the page's lines, as PageLines holds them
    bool nextPageMarker = false;  // a line links to the following page
    QList<QByteArray> candidates; // accepted numbers in the scan's order, repeats and all
};

// `lineFeeds`: the text's blocks end in a bare LF (the web engine's form),
// which counts as CR LF. With `complete` the numbers are those of the
// complete recognition (search/CompleteScan.h), else the fixed scan's.
PageReading readPageText(const QString &text, bool lineFeeds, const MobilePrefixArray &prefixes,
                         const MobileRanges *complete = nullptr);
