#include "search/CompleteScan.h"

#include "search/AdmitInOrder.h"
#include "search/NumberScan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define HARVELO_COMPLETE_SSE2 1
#endif
// A 32-byte version beside it on x86-64 with GCC or clang, chosen at run time.
#if defined(HARVELO_COMPLETE_SSE2) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define HARVELO_COMPLETE_AVX2 1
#define HARVELO_COMPLETE_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace {

using uchar = unsigned char;

// GBK: a full-width digit is A3 B0 to A3 B9, the full-width hyphen A3 AD,
// the full-width parentheses A3 A8 and A3 A9, the ideographic space A1 A1.
constexpr uchar WideLead = 0xA3;
constexpr uchar WideZero = 0xB0;
constexpr uchar WideHyphen = 0xAD;
constexpr uchar WideClose = 0xA9;
constexpr uchar IdeographicLead = 0xA1;

constexpr int MaxGroupDigits = 16; // longer runs are never a number: only their length counts
constexpr qsizetype BlockSize = 64;

enum class Joint { None, Separator, Close };

// What the block marks look for (see Scanner::mayStartAt): each digit that
// can start a number with the range of ASCII digits that can follow it.
struct StartSet
{
    int count = 0;
    char digit[10] = {};
    char lo[10] = {};
    char span[10] = {};
    bool endAtNul = false;
};

#ifdef HARVELO_COMPLETE_SSE2
// The marks of the 64 bytes at t; t[-1] and t[64], t[65] must be readable.
std::uint64_t markBlockSse2(const uchar *t, const StartSet &set)
{
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i lead = _mm_set1_epi8(char(WideLead));
    const __m128i wideZero = _mm_set1_epi8(char(WideZero));
    const __m128i nulMask = set.endAtNul ? _mm_set1_epi8(char(0xFF)) : _mm_setzero_si128();
    std::uint64_t marks = 0;
    for (int part = 0; part < int(BlockSize / 16); ++part, t += 16) {
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t - 1));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + 2));
        const __m128i bWide = _mm_cmpeq_epi8(b, lead);
        __m128i start = _mm_setzero_si128();
        for (int i = 0; i < set.count; ++i) {
            const __m128i d = _mm_sub_epi8(b, _mm_set1_epi8(set.lo[i]));
            const __m128i second = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(set.span[i])), d), bWide);
            start = _mm_or_si128(start, _mm_and_si128(_mm_cmpeq_epi8(a, _mm_set1_epi8(set.digit[i])), second));
        }
        const __m128i p = _mm_sub_epi8(before, zero);
        start = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_min_epu8(p, nine), p), start);
        const __m128i w = _mm_sub_epi8(b, wideZero);
        const __m128i q = _mm_sub_epi8(c, zero);
        const __m128i third = _mm_or_si128(_mm_cmpeq_epi8(c, lead), _mm_cmpeq_epi8(_mm_min_epu8(q, nine), q));
        const __m128i wide =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, lead), third), _mm_cmpeq_epi8(_mm_min_epu8(w, nine), w));
        const __m128i end = _mm_and_si128(_mm_cmpeq_epi8(a, _mm_setzero_si128()), nulMask);
        marks |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(start, wide), end))))
                 << (16 * part);
    }
    return marks;
}
#endif

#ifdef HARVELO_COMPLETE_AVX2
HARVELO_COMPLETE_TARGET_AVX2 std::uint64_t markBlockAvx2(const uchar *t, const StartSet &set)
{
    const __m256i zero = _mm256_set1_epi8('0');
    const __m256i nine = _mm256_set1_epi8(9);
    const __m256i lead = _mm256_set1_epi8(char(WideLead));
    const __m256i wideZero = _mm256_set1_epi8(char(WideZero));
    const __m256i nulMask = set.endAtNul ? _mm256_set1_epi8(char(0xFF)) : _mm256_setzero_si256();
    std::uint64_t marks = 0;
    for (int part = 0; part < int(BlockSize / 32); ++part, t += 32) {
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t - 1));
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t + 1));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t + 2));
        const __m256i bWide = _mm256_cmpeq_epi8(b, lead);
        __m256i start = _mm256_setzero_si256();
        for (int i = 0; i < set.count; ++i) {
            const __m256i d = _mm256_sub_epi8(b, _mm256_set1_epi8(set.lo[i]));
            const __m256i second =
                _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(set.span[i])), d), bWide);
            start = _mm256_or_si256(start, _mm256_and_si256(_mm256_cmpeq_epi8(a, _mm256_set1_epi8(set.digit[i])), second));
        }
        const __m256i p = _mm256_sub_epi8(before, zero);
        start = _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(p, nine), p), start);
        const __m256i w = _mm256_sub_epi8(b, wideZero);
        const __m256i q = _mm256_sub_epi8(c, zero);
        const __m256i third =
            _mm256_or_si256(_mm256_cmpeq_epi8(c, lead), _mm256_cmpeq_epi8(_mm256_min_epu8(q, nine), q));
        const __m256i wide = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, lead), third),
                                              _mm256_cmpeq_epi8(_mm256_min_epu8(w, nine), w));
        const __m256i end = _mm256_and_si256(_mm256_cmpeq_epi8(a, _mm256_setzero_si256()), nulMask);
        marks |= std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(start, wide), end))))
                 << (32 * part);
    }
    return marks;
}
#endif

// The vector code the marks can run: the fixed scan's choice where this
// file has it (the AVX2 one needs GCC or clang).
ScanPath usablePath(ScanPath path)
{
#ifndef HARVELO_COMPLETE_AVX2
    if (path == ScanPath::Avx2)
        path = ScanPath::Sse2;
#endif
#ifndef HARVELO_COMPLETE_SSE2
    path = ScanPath::Plain;
#endif
    return path;
}

// The scan of one stretch of text. Every byte below 0x40 is a character of
// its own (GBK's second bytes are 0x40 or more), so ASCII digits and the
// separators are known at sight; a full-width digit is known only where its
// first byte starts a character, which the scan learns by walking the
// characters from the last place it knows to start one.
class Scanner
{
public:
    Scanner(const uchar *text, qsizetype size, const MobileRanges &ranges)
        : m_text(text), m_size(size), m_ranges(ranges)
    {
        // A number starts with a digit that begins a mobile number, or with
        // the country code's 86 or 00; the second digits a range around
        // those that can follow.
        for (int d = 0; d < 10; ++d) {
            Starter &s = m_byDigit[d];
            s.digit = char('0' + d);
            const std::int32_t node = ranges.next(MobileRanges::Start, d);
            for (int e = 0; e < 10; ++e) {
                const bool second = (node >= 0 && ranges.next(node, e) >= 0) || (d == 8 && e == 6) || (d == 0 && e == 0);
                if (!second)
                    continue;
                if (!s.any)
                    s.lo = uchar('0' + e);
                s.hi = uchar('0' + e);
                s.any = true;
            }
            if (s.any) {
                const int i = m_marksSet.count++;
                m_marksSet.digit[i] = s.digit;
                m_marksSet.lo[i] = char(s.lo);
                m_marksSet.span[i] = char(s.hi - s.lo);
            }
        }
    }

    template<typename Take>
    void run(bool endAtNul, Take &&take)
    {
        m_endAtNul = endAtNul;
        m_marksSet.endAtNul = endAtNul;
        qsizetype at = 0;
        for (;;) {
            at = nextStart(at);
            if (at >= m_size || (endAtNul && m_text[at] == 0))
                return;
            if (m_text[at] == WideLead) {
                qsizetype previous;
                if (!startsCharacter(at, previous)) {
                    ++at; // the second byte of another character
                    continue;
                }
            }
            if (digitBefore(at)) {
                at += digitLength(at);
                continue;
            }
            at = parseAt(at, take);
            m_known = at; // the scan goes on at the start of a character
        }
    }

private:
    // Whether a number may start at `at`: a digit that can begin a number
    // or a country code, followed by a digit that can come second (ASCII,
    // or any full-width one), with no ASCII digit before it; what may be a
    // full-width digit followed by another digit; or a NUL, when it ends
    // the text. The scan proper decides; this only has to miss nothing.
    bool mayStartAt(qsizetype at) const
    {
        const uchar *t = m_text;
        const uchar c = t[at];
        const uchar next = at + 1 < m_size ? t[at + 1] : 0;
        if (uchar(c - '0') <= 9) {
            const Starter &s = m_byDigit[c - '0'];
            return s.any && (at == 0 || uchar(t[at - 1] - '0') > 9)
                   && (next == WideLead || uchar(next - s.lo) <= uchar(s.hi - s.lo));
        }
        if (c == 0)
            return m_endAtNul;
        if (c != WideLead || uchar(next - WideZero) > 9)
            return false;
        const uchar third = at + 2 < m_size ? t[at + 2] : 0;
        return third == WideLead || uchar(third - '0') <= 9;
    }

    // Marks the places of the 64 bytes from `block` where mayStartAt holds.
    std::uint64_t markBlock(qsizetype block) const
    {
        if (block >= 1 && block + BlockSize + 2 <= m_size) {
            switch (m_path) {
#ifdef HARVELO_COMPLETE_AVX2
            case ScanPath::Avx2:
                return markBlockAvx2(m_text + block, m_marksSet);
#endif
#ifdef HARVELO_COMPLETE_SSE2
            case ScanPath::Sse2:
                return markBlockSse2(m_text + block, m_marksSet);
#endif
            default:
                break;
            }
        }
        std::uint64_t marks = 0;
        const qsizetype stop = std::min(m_size, block + BlockSize);
        for (qsizetype at = block; at < stop; ++at) {
            if (mayStartAt(at))
                marks |= std::uint64_t(1) << (at - block);
        }
        return marks;
    }

    // The next place from `from` where a number may start; m_size if none.
    // Runs of digits that begin no number (dates, prices, the inside of a
    // longer run) and text without digits are passed over a block at a time.
    qsizetype nextStart(qsizetype from)
    {
        while (from < m_size) {
            const qsizetype block = from & ~qsizetype(BlockSize - 1);
            if (block != m_markedBlock) {
                m_marks = markBlock(block);
                m_markedBlock = block;
            }
            const std::uint64_t ahead = m_marks & (~std::uint64_t(0) << (from - block));
            if (ahead)
                return block + std::countr_zero(ahead);
            from = block + BlockSize;
        }
        return m_size;
    }

    qsizetype characterLength(qsizetype at) const
    {
        const uchar c = m_text[at];
        if (c < 0x81 || c == 0xFF || at + 1 >= m_size)
            return 1;
        const uchar second = m_text[at + 1];
        return second >= 0x40 && second != 0x7F && second != 0xFF ? 2 : 1;
    }

    // Whether a character starts at `at`, and where the one before it
    // starts (-1 at the text's start, or when `at` starts none).
    bool startsCharacter(qsizetype at, qsizetype &previous)
    {
        qsizetype from = m_known;
        if (from > at)
            from = 0;
        // A byte below 0x40 is a character of its own: the walk starts at
        // the last one.
        for (qsizetype back = at - 1; back > from; --back) {
            if (m_text[back] < 0x40) {
                from = back;
                break;
            }
        }
        previous = -1;
        qsizetype here = from;
        while (here < at) {
            previous = here;
            here += characterLength(here);
        }
        m_known = here == at ? at : previous;
        if (here != at)
            previous = -1;
        return here == at;
    }

    // The value of the digit starting at `at` (a character start), or -1.
    int digitAt(qsizetype at) const
    {
        if (at >= m_size)
            return -1;
        const uchar c = m_text[at];
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c == WideLead && at + 1 < m_size && uchar(m_text[at + 1] - WideZero) <= 9)
            return m_text[at + 1] - WideZero;
        return -1;
    }
    qsizetype digitLength(qsizetype at) const { return m_text[at] == WideLead ? 2 : 1; }

    // Whether the character before `at` (which starts one) is a digit.
    bool digitBefore(qsizetype at)
    {
        if (at == 0)
            return false;
        const uchar last = m_text[at - 1];
        if (last >= '0' && last <= '9')
            return true;
        if (at < 2 || uchar(last - WideZero) > 9 || m_text[at - 2] != WideLead)
            return false;
        qsizetype previous;
        startsCharacter(at, previous);
        return previous == at - 2;
    }

    // The separator or closing parenthesis at `at`: its kind and length.
    Joint jointAt(qsizetype at, qsizetype &length) const
    {
        if (at >= m_size)
            return Joint::None;
        const uchar c = m_text[at];
        length = 1;
        if (c == '-' || c == ' ' || c == '.')
            return Joint::Separator;
        if (c == ')')
            return Joint::Close;
        if (at + 1 >= m_size)
            return Joint::None;
        length = 2;
        const uchar second = m_text[at + 1];
        if (c == WideLead && second == WideHyphen)
            return Joint::Separator;
        if (c == IdeographicLead && second == IdeographicLead)
            return Joint::Separator;
        if (c == WideLead && second == WideClose)
            return Joint::Close;
        return Joint::None;
    }

    // The digits of one group from `at`: their values into `out` (the first
    // MaxGroupDigits of them), their count returned, `end` the byte after.
    int readGroup(qsizetype at, std::uint8_t *out, qsizetype &end) const
    {
        int count = 0;
        while (at < m_size) {
            const uchar c = m_text[at];
            int value;
            if (uchar(c - '0') <= 9) {
                value = c - '0';
                ++at;
            } else if (c == WideLead && at + 1 < m_size && uchar(m_text[at + 1] - WideZero) <= 9) {
                value = m_text[at + 1] - WideZero;
                at += 2;
            } else {
                break;
            }
            if (count < MaxGroupDigits)
                out[count] = std::uint8_t(value);
            ++count;
        }
        end = at;
        return count;
    }

    // Where the next group starts when a single separator (or, after a
    // country code, a closing parenthesis with or without a separator)
    // joins it to the group ending at `at`; -1 when none does.
    qsizetype joined(qsizetype at, bool afterCode) const
    {
        qsizetype length = 0;
        const Joint joint = jointAt(at, length);
        if (joint == Joint::None || (joint == Joint::Close && !afterCode))
            return -1;
        qsizetype next = at + length;
        if (joint == Joint::Close) {
            qsizetype more = 0;
            if (jointAt(next, more) == Joint::Separator)
                next += more;
        }
        return digitAt(next) >= 0 ? next : -1;
    }

    // The number whose first group, `head` digits in m_number, ends at
    // `end`: in one of the shapes 11, 3-4-4, 3-8, 4-3-4 and 7-4, a mobile
    // number, its digits in m_number; returns the byte after it, -1 where
    // there is none.
    qsizetype bodyAfterHead(int head, qsizetype end)
    {
        if (head != 3 && head != 4 && head != 7 && head != MobileRanges::Length)
            return -1;
        // Most runs of digits on a page (dates, prices) start no mobile
        // number: the ranges tell at their first digits.
        if (head != MobileRanges::Length) {
            if (!m_ranges.startsMobile(m_number, head))
                return -1;
            qsizetype next = joined(end, false);
            if (next < 0)
                return -1;
            const int second = readGroup(next, m_number + head, end);
            int filled = head + second;
            if ((head == 3 && second == 4) || (head == 4 && second == 3)) {
                next = joined(end, false);
                if (next < 0 || readGroup(next, m_number + filled, end) != 4)
                    return -1;
                filled += 4;
            }
            if (filled != MobileRanges::Length)
                return -1;
        }
        return m_ranges.isMobile(m_number) ? end : -1;
    }

    qsizetype bodyAt(qsizetype at)
    {
        qsizetype end;
        const int head = readGroup(at, m_number, end);
        return bodyAfterHead(head, end);
    }

    // Reads the groups from the digit at `at` (a character start without a
    // digit before it), lists the number they make if they make one, and
    // returns where the scan goes on.
    template<typename Take>
    qsizetype parseAt(qsizetype at, Take &&take)
    {
        qsizetype end;
        const int head = readGroup(at, m_number, end);
        const std::uint8_t *d = m_number;
        const bool code = head >= 2 && d[0] == 8 && d[1] == 6;
        const bool longCode = head >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 8 && d[3] == 6;
        if ((code && head > 2) || (longCode && head > 4)) {
            // The country code written against the number's first group.
            const int skip = code ? 2 : 4;
            const int rest = std::min(head, MaxGroupDigits) - skip;
            std::memmove(m_number, m_number + skip, std::size_t(rest));
            const qsizetype after = bodyAfterHead(head - skip, end);
            if (after >= 0) {
                handOn(m_number, take);
                return after;
            }
            readGroup(at, m_number, end); // the group as it stands, for what follows
        }
        if ((head == 2 && code) || (head == 4 && longCode)) {
            const qsizetype next = joined(end, true);
            if (next >= 0) {
                const qsizetype after = bodyAt(next);
                if (after >= 0) {
                    handOn(m_number, take);
                    return after;
                }
            }
            if (head == 2)
                return end;
            readGroup(at, m_number, end); // 0086 itself as the first group
        }
        const qsizetype after = bodyAfterHead(head, end);
        if (after < 0)
            return end;
        handOn(m_number, take);
        return after;
    }

    template<typename Take>
    void handOn(const std::uint8_t *digits, Take &&take)
    {
        char number[MobileRanges::Length];
        for (int i = 0; i < MobileRanges::Length; ++i)
            number[i] = char('0' + digits[i]);
        take(QByteArrayView(number, MobileRanges::Length));
    }

    const uchar *m_text;
    qsizetype m_size;
    const MobileRanges &m_ranges;
    struct Starter
    {
        char digit = 0;
        bool any = false;
        uchar lo = 0, hi = 0; // the second digits, as ASCII
    };
    Starter m_byDigit[10];
    StartSet m_marksSet;
    bool m_endAtNul = false;
    // The fixed scan's choice of vector code, which tests turn to each one.
    ScanPath m_path = usablePath(scanPath());
    qsizetype m_markedBlock = -1;
    std::uint64_t m_marks = 0;
    qsizetype m_known = 0; // a place where a character starts, at or before the scan
    std::uint8_t m_number[MobileRanges::Length + 2 * MaxGroupDigits]; // a number's digits as they are read
};

template<typename Take>
void scanBytes(QByteArrayView text, const MobileRanges &ranges, bool endAtNul, Take &&take)
{
    Scanner scanner(reinterpret_cast<const uchar *>(text.data()), text.size(), ranges);
    scanner.run(endAtNul, take);
}

} // namespace

void findCompleteNumbers(QByteArrayView line, const MobileRanges &ranges,
                         const std::function<void(QByteArrayView number)> &list)
{
    scanBytes(line, ranges, false, list);
}

QList<QByteArray> completePageCandidates(const QList<QByteArray> &lines, const MobileRanges &ranges)
{
    QList<QByteArray> candidates;
    for (const QByteArray &line : lines)
        scanBytes(line, ranges, false, [&candidates](QByteArrayView number) { candidates.append(number.toByteArray()); });
    return candidates;
}

void completeTextNumbers(QByteArrayView text, const MobileRanges &ranges, NumberSet &seen, bool remember,
                         const std::function<void(QByteArrayView number)> &list)
{
    // The numbers are made of the text's digits in a buffer the scan reuses:
    // the batch keeps copies of them.
    admitInOrder<MobileRanges::Length>([&](auto &&take) { scanBytes(text, ranges, true, take); }, seen, remember,
                                       list);
}
