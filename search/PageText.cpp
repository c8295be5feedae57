#include "search/PageText.h"

namespace {

constexpr qsizetype MaxLineLength = 4096;
constexpr qint64 ResultsPerPage = 10;

} // namespace

QList<QByteArray> splitPageText(QByteArrayView text)
{
    static constexpr char CrLf[] = "\r\n";
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype stop = text.indexOf(QByteArrayView(CrLf, 2), start);
        const bool lastLine = stop < 0;
        if (lastLine)
            stop = text.size();
        lines.append(text.sliced(start, qMin(stop - start, MaxLineLength)).toByteArray());
        if (lastLine)
            break;
        start = stop + 2;
    }
    return lines;
}

QByteArray nextPageMarker()
{
    // "下一页>" in GBK, spelled out so the source does not depend on its own encoding.
    return QByteArray("\xCF\xC2\xD2\xBB\xD2\xB3>");
}

bool containsNextPageMarker(const QList<QByteArray> &lines)
{
    const QByteArray marker = nextPageMarker();
    for (const QByteArray &line : lines) {
        if (line.contains(marker))
            return true;
    }
    return false;
}

bool pageLimitReached(qint32 pageOffset, qint32 maxPages)
{
    // Widened so that a large page count cannot overflow into a negative limit.
    return qint64(pageOffset) >= qint64(maxPages) * ResultsPerPage;
}
