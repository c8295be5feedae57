#pragma once
// The lines of a source as forEachTextLine cuts them, with a fast road for
// what number files are made of: a line of 11 ASCII digits ended by CR LF
// is recognised and turned into its key 16 bytes at a time, without looking
// for its break first. Every other line takes the general road, one line at
// a time, so the two can mix in any order.
#include "files/merge/NumberKey.h"

#include <QByteArrayView>

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define HARVELO_NUMBER_LINES_SSE2 1
#endif

namespace Merging {

#ifdef HARVELO_NUMBER_LINES_SSE2
// The key of the 11 digits at `p` when they are followed by CR LF; 16 bytes
// at `p` must be readable. False for anything else.
inline bool elevenDigitLineKey(const char *p, quint64 &key)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // Each byte's digit plus one (1 to 10), or a value above 10 for anything
    // else, as bytes wrap.
    const __m128i nibbles = _mm_sub_epi8(bytes, _mm_set1_epi8('0' - 1));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(nibbles, _mm_set1_epi8(10)), nibbles);
    const __m128i isZero = _mm_cmpeq_epi8(nibbles, _mm_setzero_si128()); // '0' - 1 is no digit
    const unsigned digits = unsigned(_mm_movemask_epi8(_mm_andnot_si128(isZero, isDigit)));
    if ((digits & 0x7FFu) != 0x7FFu || p[11] != '\r' || p[12] != '\n')
        return false;
    // Pairs of bytes into one byte each, first digit in the high nibble; the
    // bytes past the eleventh digit count as zero nibbles.
    const __m128i first11 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0);
    const __m128i pairs = _mm_and_si128(nibbles, first11);
    const __m128i packed16 = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(pairs, _mm_set1_epi16(0x00FF)), 4),
                                          _mm_srli_epi16(pairs, 8));
    const __m128i packed = _mm_packus_epi16(packed16, packed16);
    quint64 low;
    std::memcpy(&low, &packed, sizeof low);
    // Byte 0 holds the first two digits and belongs at the top of the key.
#if defined(__GNUC__) || defined(__clang__)
    key = __builtin_bswap64(low);
#else
    key = _byteswap_uint64(low);
#endif
    return true;
}
#endif

// Calls onNumber(key, from) for every line that is a number key (digitKey) and
// onText(from, length) for every other line, in order, under the rule of
// forEachTextLine: the text ends at its first NUL; CR LF, CR or LF end a
// line; the bytes after the last break are a line if there are any.
template<typename OnNumber, typename OnText>
void forEachNumberOrTextLine(QByteArrayView text, OnNumber &&onNumber, OnText &&onText)
{
    const char *const data = text.data();
    qsizetype length = text.size();
    if (const void *nul = length > 0 ? std::memchr(data, 0, size_t(length)) : nullptr)
        length = static_cast<const char *>(nul) - data;
    const char *const end = data + length;
    const char *p = data;
    while (p < end) {
#ifdef HARVELO_NUMBER_LINES_SSE2
        quint64 fast;
        if (end - p >= 16 && elevenDigitLineKey(p, fast)) {
            onNumber(fast, p - data);
            p += 13;
            continue;
        }
#endif
        const char *brk = p;
        while (brk < end && *brk != '\r' && *brk != '\n')
            ++brk;
        quint64 key;
        if (digitKey(p, brk - p, key))
            onNumber(key, p - data);
        else
            onText(p - data, brk - p);
        if (brk == end)
            break;
        p = brk + (*brk == '\r' && brk + 1 < end && brk[1] == '\n' ? 2 : 1);
    }
}

} // namespace Merging
