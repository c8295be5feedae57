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

} // namespace Ansi
