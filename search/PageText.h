#pragma once
// Rules for the rendered text of a result page, on GBK bytes.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Cuts the text into lines at CR LF only (a lone CR or LF stays in its line);
// text after the last CR LF is a line only if not empty; each line is cut to
// its first 4096 bytes.
QList<QByteArray> splitPageText(QByteArrayView text);

// The GBK bytes of "下一页>", the caption of the link to the following page.
QByteArray nextPageMarker();

// True when any line holds the marker anywhere.
bool containsNextPageMarker(const QList<QByteArray> &lines);

// True when a keyword has had its last page: offset at least maxPages * 10.
bool pageLimitReached(qint32 pageOffset, qint32 maxPages);
