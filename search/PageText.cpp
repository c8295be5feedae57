#include "search/PageText.h"

#include "base/AnsiText.h"

#include <QString>

namespace {

constexpr qsizetype MaxLineLength = 4096;
constexpr qint64 ResultsPerPage = 10;

} // namespace

QString lineFeedsToCrLf(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    QChar previous;
    for (const QChar c : text) {
        if (c == u'\n' && previous != u'\r')
            out.append(u'\r');
        out.append(c);
        previous = c;
    }
    return out;
}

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

QByteArray pageTextToAnsi(QStringView text)
{
    // GBK holds the ideographic space (A1 A1) but none of these.
    const auto unmappedSpace = [](char16_t c) {
        return c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F;
    };
    qsizetype first = 0;
    while (first < text.size() && !unmappedSpace(text[first].unicode()))
        ++first;
    if (first == text.size())
        return Ansi::fromUnicode(text);
    QString spaced = text.toString();
    for (qsizetype i = first; i < spaced.size(); ++i) {
        if (unmappedSpace(spaced[i].unicode()))
            spaced[i] = u' ';
    }
    return Ansi::fromUnicode(spaced);
}

QByteArray nextPageMarker()
{
    // "下一页>" in GBK, spelled out so the source does not depend on its own encoding.
    return QByteArray("\xCF\xC2\xD2\xBB\xD2\xB3>");
}

namespace {

// Whether the caption "下一页" at `at` is followed by blanks and an angle
// bracket. Bytes, as the marker always was: the page's line in GBK.
bool angleFollows(const QByteArray &line, qsizetype at)
{
    const qsizetype size = line.size();
    while (at < size) {
        const uchar c = uchar(line[at]);
        if (c == '>')
            return true;
        if (c == ' ' || c == '\t') {
            ++at;
            continue;
        }
        if (at + 1 >= size)
            return false;
        const uchar trail = uchar(line[at + 1]);
        if (c == 0xA3 && trail == 0xBE) // ＞
            return true;
        if (c == 0xA1 && trail == 0xA1) { // the ideographic space
            at += 2;
            continue;
        }
        return false;
    }
    return false;
}

} // namespace

bool containsNextPageMarker(const QList<QByteArray> &lines)
{
    // "下一页" without its angle bracket.
    static const QByteArray caption = nextPageMarker().chopped(1);
    for (const QByteArray &line : lines) {
        for (qsizetype at = line.indexOf(caption); at >= 0; at = line.indexOf(caption, at + 1)) {
            if (angleFollows(line, at + caption.size()))
                return true;
        }
    }
    return false;
}

bool pageLimitReached(qint32 pageOffset, qint32 maxPages)
{
    // Widened so that a large page count cannot overflow into a negative limit.
    return qint64(pageOffset) >= qint64(maxPages) * ResultsPerPage;
}
