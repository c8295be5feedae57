#pragma once
// Number lines as 64-bit keys. Number files are what gets merged, so lines of
// at most 16 ASCII digits are held as a key instead of as text: one nibble a
// digit, its value plus one, from the top down. Keys then compare as the
// digit strings compare byte by byte, and equal keys are equal lines (digits
// have no case). Every collation orders digit strings byte by byte, so these
// lines never need the collator among themselves, and a file of numbers need
// not be kept in memory once it has been read. Inline: both are called once
// a line in the merge's hottest loops.
#include <QtGlobal>

namespace Merging {

constexpr qsizetype MaxKeyDigits = 16;

// False when the line is not all digits or too long to be a key.
inline bool digitKey(const char *p, qsizetype length, quint64 &key)
{
    if (length > MaxKeyDigits)
        return false;
    quint64 k = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned digit = unsigned(uchar(p[i])) - unsigned('0');
        if (digit > 9)
            return false;
        k |= quint64(digit + 1) << (60 - 4 * i);
    }
    key = k;
    return true;
}

// The digits of a key into out (room for MaxKeyDigits); returns their count.
inline qsizetype keyDigits(quint64 key, char *out)
{
    qsizetype n = 0;
    for (; n < MaxKeyDigits; ++n) {
        const unsigned nibble = unsigned(key >> (60 - 4 * n)) & 15u;
        if (nibble == 0)
            break;
        out[n] = char('0' + nibble - 1);
    }
    return n;
}

} // namespace Merging
