#include "search/PageReading.h"

#include "search/CompleteScan.h"
#include "search/PageText.h"

PageReading readPageText(const QString &text, bool lineFeeds, const MobilePrefixArray &prefixes,
                         const MobileRanges *complete)
{
    PageReading reading;
    // Each step lets go of what the one before made: on a 50 MB page these
    // are copies of hundreds of megabytes.
    {
        QByteArray ansi = pageTextToAnsi(lineFeeds ? QStringView(lineFeedsToCrLf(text)) : QStringView(text));
        reading.lines = splitPageText(ansi);
    }
    reading.nextPageMarker = containsNextPageMarker(reading.lines);
    reading.candidates = complete ? completePageCandidates(reading.lines, *complete)
                                  : scanPageCandidates(reading.lines, prefixes);
    return reading;
}
