#pragma once
// The search requests: how a keyword becomes the address of a result page.
#include <QByteArray>
#include <QByteArrayView>

// Byte by byte: a space becomes "+", ASCII letters and digits stay, every
// other byte becomes "%" and two upper-case hex digits ("手机 13" gives
// "%CA%D6%BB%FA+13").
QByteArray UrlEncodeKeyword(QByteArrayView keyword);

// The keyword without its leading and trailing bytes of value 0x20 or below.
QByteArray TrimKeyword(QByteArrayView keyword);

// The most bytes of a keyword that a request carries (256 Chinese
// characters). Search services take queries of a few dozen characters; the
// cap keeps a keyword file of one huge line from building an address of
// hundreds of megabytes, which froze the window while it was encoded and
// converted and which the browser refuses anyway (beyond 2 MB). Encoded, the
// word is at most 1536 bytes, so with the default host the address stays
// within the 2083 characters the home platform's browser takes, and with any
// host the settings file can hold within the 8 KB request line that common
// web servers accept.
constexpr qsizetype MaxKeywordBytes = 512;

// The first bytes of the keyword, at most MaxKeywordBytes, ending before a
// two-byte GBK character that would not fit whole.
QByteArrayView LimitKeyword(QByteArrayView keyword);

// The keyword as its requests carry it, before encoding: trimmed and
// limited. A view into `keyword`, so it costs the same for any length.
QByteArrayView SearchKeyword(QByteArrayView keyword);

// The keyword as its requests carry it: trimmed, limited, encoded. Costs
// the same for a keyword of any length.
QByteArray SearchWord(QByteArrayView keyword);

// "http://" host "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=" encoded "&pn=".
QByteArray MakeBaseUrl(QByteArrayView host, QByteArrayView encodedKeyword);

// BaseUrl, the offset in decimal, "&cl=3".
QByteArray MakePageUrl(QByteArrayView baseUrl, qint32 pageOffset);
