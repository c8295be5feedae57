/*
 * Turns a keyword's bytes into the address of a result page. SearchWord trims, then limits, then
 * encodes; in that order the limit counts raw bytes and cannot split a %XX escape. MakeBaseUrl
 * builds an address that stops at "&pn=", and MakePageUrl completes it, so one base serves all
 * pages of a keyword.
 */
#include "search/RequestUrl.h"

QByteArray UrlEncodeKeyword(QByteArrayView keyword)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // Worst case: a byte becomes three, as 0xCF becomes "%CF".
    out.reserve(keyword.size() * 3);
    for (const char c : keyword) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ')
            out.append('+');
        else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
            out.append(c);
        else {
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0x0F]);
        }
    }
    return out;
}

namespace {

QByteArrayView trimmed(QByteArrayView keyword)
{
    // Bytes are compared unsigned: the lead bytes of Chinese characters are
    // above 0x80 and must stay.
    qsizetype begin = 0;
    qsizetype end = keyword.size();
    while (begin < end && static_cast<unsigned char>(keyword[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(keyword[end - 1]) <= 0x20)
        --end;
    return keyword.sliced(begin, end - begin);
}

} // namespace

QByteArray TrimKeyword(QByteArrayView keyword)
{
    return trimmed(keyword).toByteArray();
}

// Walks from the start because a trail byte can also lie in the lead range, so a cut point cannot
// be judged from nearby bytes alone.
QByteArrayView LimitKeyword(QByteArrayView keyword)
{
    qsizetype end = 0;
    while (end < keyword.size()) {
        const auto b = static_cast<unsigned char>(keyword[end]);
        // A lead byte and the byte after it are one character; the service
        // must never see half of one.
        const qsizetype width = b >= 0x81 && b <= 0xFE && end + 1 < keyword.size() ? 2 : 1;
        // A two-byte character with only one byte of room is left out whole.
        if (end + width > MaxKeywordBytes)
            break;
        end += width;
    }
    return keyword.first(end);
}

// The view points into the caller's bytes, which must outlive it.
QByteArrayView SearchKeyword(QByteArrayView keyword)
{
    return LimitKeyword(trimmed(keyword));
}

QByteArray SearchWord(QByteArrayView keyword)
{
    return UrlEncodeKeyword(SearchKeyword(keyword));
}

// encodedKeyword goes in unchanged: a raw '&' would start another parameter.
QByteArray MakeBaseUrl(QByteArrayView host, QByteArrayView encodedKeyword)
{
    QByteArray url;
    url.reserve(host.size() + encodedKeyword.size() + 64);
    url.append("http://");
    url.append(host);
    url.append("/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=");
    url.append(encodedKeyword);
    url.append("&pn=");
    return url;
}

// The offset counts results, not pages: with ten per page, 20 gives "&pn=20&cl=3", the third page.
QByteArray MakePageUrl(QByteArrayView baseUrl, qint32 pageOffset)
{
    QByteArray url = baseUrl.toByteArray();
    url.append(QByteArray::number(pageOffset));
    url.append("&cl=3");
    return url;
}
