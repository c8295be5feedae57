// The start position typed at the search prompt, any text.
//
// Checked against a plain 64-bit reading of the rule (blanks, a sign, "$",
// "x", "0x" and their capitals for hexadecimal, 32 bits), and that every
// 32-bit number written in decimal or as "$" hexadecimal reads as itself.
#include "FuzzCheck.h"
#include "search/StartPosition.h"

#include <cstring>
#include <optional>

namespace {

std::optional<qint32> referencePosition(const QByteArray &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    QByteArray s = text.mid(i);
    const bool negative = s.startsWith('-');
    if (negative || s.startsWith('+'))
        s.remove(0, 1);
    int base = 10;
    if (s.startsWith('$') || s.startsWith('x') || s.startsWith('X')) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith("0x") || s.startsWith("0X")) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return std::nullopt;
    quint64 v = 0;
    for (const char c : s) {
        const char lower = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
        const qsizetype d = QByteArray("0123456789abcdef").left(base).indexOf(lower);
        if (d < 0)
            return std::nullopt;
        v = v * quint64(base) + quint64(d);
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 16) // a 32-bit pattern, the sign applied to it as a whole
        return qint32(negative ? quint32(0) - quint32(v) : quint32(v));
    if (negative)
        return v <= 0x80000000ull ? std::optional<qint32>(qint32(-qint64(v))) : std::nullopt;
    return v <= 0x7FFFFFFFull ? std::optional<qint32>(qint32(v)) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text = fuzzBytes(data, size);
    FUZZ_CHECK(ParseStartPosition(text) == referencePosition(text));

    if (size >= 4) {
        qint32 v = 0;
        std::memcpy(&v, data, 4);
        FUZZ_CHECK(ParseStartPosition(QByteArray::number(v)) == v);
        FUZZ_CHECK(ParseStartPosition(QByteArray("$" + QByteArray::number(quint32(v), 16))) == v);
        FUZZ_CHECK(ParseStartPosition(QByteArray("  0X" + QByteArray::number(quint32(v), 16).toUpper())) == v);
    }
    return 0;
}
