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

// "http://" host "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=" encoded "&pn=".
QByteArray MakeBaseUrl(QByteArrayView host, QByteArrayView encodedKeyword);

// BaseUrl, the offset in decimal, "&cl=3".
QByteArray MakePageUrl(QByteArrayView baseUrl, qint32 pageOffset);
