#include "base/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Ansi {

QByteArray fromUnicode(QStringView text)
{
    QStringEncoder encoder("GBK");
    Q_ASSERT(encoder.isValid());
    // ICU's GBK converter substitutes "?" for unmappable characters (one per
    // character, surrogate pairs included), which is what the control gave.
    QByteArray bytes = encoder.encode(text);
    // A high surrogate at the very end is held back for its pair; a space
    // makes the converter give it up as "?" instead of dropping it.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        bytes += QByteArray(encoder.encode(u" ")).chopped(1);
    return bytes;
}

namespace {

// The converter holds a lead byte at the very end back for a trail byte
// that never comes, and the byte would vanish from the text. A space, which
// is never a trail byte, makes it give the byte up (as U+FFFD).
QString decodeWhole(QStringDecoder &decoder, QByteArrayView bytes)
{
    QString text = decoder.decode(bytes);
    const QString rest = decoder.decode(QByteArrayView(" ", 1));
    text += QStringView(rest).chopped(1);
    return text;
}

} // namespace

QString toUnicode(QByteArrayView bytes)
{
    QStringDecoder decoder("GBK");
    Q_ASSERT(decoder.isValid());
    return decodeWhole(decoder, bytes);
}

Decoder::Decoder() : m_decoder("GBK")
{
    Q_ASSERT(m_decoder.isValid());
}

QString Decoder::operator()(QByteArrayView bytes)
{
    // A text cut after a lead byte does not carry it into the next one:
    // decodeWhole has the converter give the byte up, so no state is left.
    return decodeWhole(m_decoder, bytes);
}

const CharTable &CharTable::instance()
{
    static const CharTable table;
    return table;
}

CharTable::CharTable()
{
    // Every character GBK has, asked of the converter once: the same
    // characters the rest of the program decodes, looked up by index after.
    QStringDecoder decoder("GBK");
    Q_ASSERT(decoder.isValid());
    const auto decodeOne = [&decoder](const char *bytes, qsizetype length) -> char16_t {
        decoder.resetState();
        const QString text = decoder.decode(QByteArrayView(bytes, length));
        if (decoder.hasError() || text.size() != 1 || text[0] == QChar::ReplacementCharacter)
            return NoChar;
        return text[0].unicode();
    };
    const auto folded = [](char16_t ch) -> char16_t {
        if (ch == NoChar)
            return NoChar;
        const char32_t f = QChar::toCaseFolded(char32_t(ch));
        return f <= 0xFFFF ? char16_t(f) : ch;
    };
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        m_single[b] = b < 0x80 ? char16_t(b) : isLead(uchar(b)) ? NoChar : decodeOne(&byte, 1);
        m_singleFolded[b] = folded(m_single[b]);
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const int index = pairIndex(uchar(lead), uchar(trail));
            if (!isTrail(uchar(trail))) {
                m_pair[index] = m_pairFolded[index] = NoChar;
                continue;
            }
            const char pair[2] = {char(lead), char(trail)};
            m_pair[index] = decodeOne(pair, 2);
            m_pairFolded[index] = folded(m_pair[index]);
        }
    }
}

} // namespace Ansi
