#pragma once
// The program's text is GBK (CP936) bytes. These are the only conversions
// between those bytes and Qt's UTF-16 text. GB18030 is never used: its
// four-byte sequences contain ASCII digits, which the number scan would read
// as parts of numbers.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace Ansi {
// UTF-16 to GBK; every character GBK cannot hold becomes one "?".
QByteArray fromUnicode(QStringView text);
// GBK to UTF-16.
QString toUnicode(QByteArrayView bytes);
// GBK to UTF-16 for many short texts in a row: one converter for all of
// them, each text converted on its own.
class Decoder
{
public:
    Decoder();
    QString operator()(QByteArrayView bytes);

private:
    QStringDecoder m_decoder;
};
// A plain ASCII literal as text, for code built with QT_NO_CAST_FROM_ASCII.
inline QString ascii(const char *s) { return QString::fromLatin1(s); }
}
