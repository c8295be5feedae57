#include "platform/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Ansi {

QByteArray fromUnicode(QStringView text)
{
    QStringEncoder encoder("GBK");
    Q_ASSERT(encoder.isValid());
    // ICU's GBK converter substitutes "?" for unmappable characters (one per
    // character, surrogate pairs included), which is what the control gave.
    return encoder.encode(text);
}

QString toUnicode(QByteArrayView bytes)
{
    QStringDecoder decoder("GBK");
    Q_ASSERT(decoder.isValid());
    return decoder.decode(bytes);
}

Decoder::Decoder() : m_decoder("GBK")
{
    Q_ASSERT(m_decoder.isValid());
}

QString Decoder::operator()(QByteArrayView bytes)
{
    // A text cut after a lead byte must not carry it into the next one.
    m_decoder.resetState();
    return m_decoder.decode(bytes);
}

} // namespace Ansi
