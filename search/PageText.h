#pragma once
// Rules for the rendered text of a result page, on GBK bytes.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringView>

// The text of a page whose blocks end in a bare LF (the web engine's
// outerText) with the CR LF the line rule expects, as Internet Explorer's
// control gives it: every LF not already after a CR gets one.
QString lineFeedsToCrLf(QStringView text);

// Cuts the text into lines at CR LF only (a lone CR or LF stays in its line);
// text after the last CR LF is a line only if not empty; each line is cut to
// its first 4096 bytes.
QList<QByteArray> splitPageText(QByteArrayView text);

// The browser's text of a page in GBK, as its lines are cut from. Spaces
// GBK has no code for (the no-break space of "&nbsp;" among them) arrive as
// plain spaces rather than "?", so that a blank stays a blank for the
// next-page rule; either is one non-digit byte to the number scan.
QByteArray pageTextToAnsi(QStringView text);

// The GBK bytes of "下一页>", the caption of the link to the following page.
QByteArray nextPageMarker();

// True when any line holds a next-page link caption anywhere: "下一页", then
// any run of blanks (space, tab, the ideographic space, or none), then ">"
// or the full-width "＞". The service's pages once wrote "下一页>" and now
// write "下一页 &gt;".
bool containsNextPageMarker(const QList<QByteArray> &lines);

// True when a keyword has had its last page: offset at least maxPages * 10.
bool pageLimitReached(qint32 pageOffset, qint32 maxPages);
