// The GBK conversions on any bytes and any text.
//
// Input: bytes, decoded as GBK; the same bytes read as UTF-16 (little
// endian) text, encoded as GBK. Checked against plain readings of the
// rules: GBK has no state, so decoding bytes is decoding each of their
// characters (as the character table cuts them) on its own, and the
// table's character is what the converter gives; encoding a text is
// encoding each of its characters on its own, each giving "?" (a character
// GBK cannot hold), nothing (a character Unicode marks default-ignorable:
// zero-width spaces and joiners, direction marks, variation selectors) or
// the one or two bytes of a character that encodes to them again.
#include "FuzzCheck.h"
#include "base/AnsiText.h"

#include <QString>

#include <unicode/uchar.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);

    // Decoding, character by character.
    const Ansi::CharTable &table = Ansi::CharTable::instance();
    QString pieces;
    qsizetype at = 0;
    table.forEachChar(bytes, [&](char16_t ch, char16_t, int length) {
        const QString one = Ansi::toUnicode(QByteArrayView(bytes).sliced(at, length));
        if (ch != Ansi::CharTable::NoChar)
            FUZZ_CHECK(one == QString(QChar(ch)));
        pieces += one;
        at += length;
    });
    FUZZ_CHECK(Ansi::toUnicode(bytes) == pieces);
    Ansi::Decoder decoder;
    FUZZ_CHECK(decoder(bytes) == pieces);

    // Encoding, character by character.
    const QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    QByteArray encoded;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView ch = QStringView(text).sliced(i, length);
        const QByteArray one = Ansi::fromUnicode(ch);
        const char32_t code = length == 2 ? QChar::surrogateToUcs4(ch[0], ch[1]) : ch[0].unicode();
        if (length == 1 && ch[0].isSurrogate())
            FUZZ_CHECK(one == "?"); // half a pair is no character
        else
            FUZZ_CHECK(one.isEmpty() == bool(u_hasBinaryProperty(UChar32(code), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)));
        FUZZ_CHECK(one.size() <= 2);
        if (!one.isEmpty() && one != "?") {
            const QString back = Ansi::toUnicode(one);
            FUZZ_CHECK(back.size() == 1 && Ansi::fromUnicode(back) == one);
        }
        encoded += one;
        i += length;
    }
    FUZZ_CHECK(Ansi::fromUnicode(text) == encoded);
    return 0;
}
