/*
 * Turns typed text into a signed 32-bit number, decimal or hexadecimal, in one left-to-right pass:
 * leading spaces, one optional sign, an optional hex prefix, then digits up to the very end, so a
 * trailing space gives nullopt.
 */
#include "search/StartPosition.h"

#include <cstdint>

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<qint32> ParseStartPosition(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return std::nullopt; // no digits

    std::uint32_t value = 0;
    if (hex) {
        for (; i < n; ++i) {
            const int d = hexValue(text[i]);
            // Tested before the shift, so the top four bits are still free; leading zeros don't
            // count towards the limit.
            if (d < 0 || value > 0x0FFFFFFFu)
                return std::nullopt;
            value = (value << 4) | static_cast<std::uint32_t>(d);
        }
        // The digits are a 32-bit pattern; the sign applies to it as a whole.
        const auto pattern = static_cast<std::int32_t>(value);
        // Unsigned subtraction wraps: "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
        return negative ? static_cast<qint32>(0u - value) : pattern;
    }

    for (; i < n; ++i) {
        const char c = text[i];
        // With value at most 214748364, the next step reaches at most 2147483649, which cannot
        // wrap 32 unsigned bits.
        if (c < '0' || c > '9' || value > 214748364u)
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 0x7FFFFFFFu) {
        // -2147483648 has no positive counterpart in qint32, so it cannot go through the negation
        // below.
        if (negative && value == 0x80000000u)
            return INT32_MIN;
        return std::nullopt;
    }
    const auto v = static_cast<qint32>(value);
    return negative ? -v : v;
}
