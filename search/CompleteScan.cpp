#include "search/CompleteScan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define HARVELO_COMPLETE_SSE2 1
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

constexpr int MaxGroups = 5;    // a country code and three groups, and one to spare
constexpr int MaxGroupDigits = 16; // longer runs are never a number: only their length counts

enum class Joint { None, Separator, Close };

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
    }

    template<typename Take>
    void run(bool endAtNul, Take &&take)
    {
        qsizetype at = 0;
        for (;;) {
            at = nextDigitLike(at, endAtNul);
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
    // The next place from `from` holding an ASCII digit or what may be a
    // full-width one (or a NUL, when it ends the text); m_size if none.
    qsizetype nextDigitLike(qsizetype from, bool endAtNul) const
    {
        const uchar *t = m_text;
#ifdef HARVELO_COMPLETE_SSE2
        const __m128i zero = _mm_set1_epi8('0');
        const __m128i nine = _mm_set1_epi8(9);
        const __m128i lead = _mm_set1_epi8(char(WideLead));
        const __m128i wideZero = _mm_set1_epi8(char(WideZero));
        const __m128i nul = _mm_setzero_si128();
        const __m128i nulMask = endAtNul ? _mm_set1_epi8(char(0xFF)) : _mm_setzero_si128();
        for (; from + 17 <= m_size; from += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + from));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + from + 1));
            const __m128i d = _mm_sub_epi8(a, zero);
            const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
            const __m128i w = _mm_sub_epi8(b, wideZero);
            const __m128i wide = _mm_and_si128(_mm_cmpeq_epi8(a, lead), _mm_cmpeq_epi8(_mm_min_epu8(w, nine), w));
            const __m128i end = _mm_and_si128(_mm_cmpeq_epi8(a, nul), nulMask);
            const unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(digit, wide), end)));
            if (mask)
                return from + std::countr_zero(mask);
        }
#endif
        for (; from < m_size; ++from) {
            const uchar c = t[from];
            if ((c >= '0' && c <= '9') || (c == 0 && endAtNul))
                return from;
            if (c == WideLead && from + 1 < m_size && uchar(t[from + 1] - WideZero) <= 9)
                return from;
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

    struct Group
    {
        int first = 0;  // index of its first digit in m_digits
        int count = 0;  // its digits (up to MaxGroupDigits are kept)
        qsizetype end = 0; // the byte after its last digit
        Joint joint = Joint::None; // what joins it to the next group
    };

    // Reads the groups from the digit at `at` (a character start without a
    // digit before it), lists the number they make if they make one, and
    // returns where the scan goes on.
    template<typename Take>
    qsizetype parseAt(qsizetype at, Take &&take)
    {
        Group groups[MaxGroups];
        int groupCount = 0;
        int digitCount = 0;
        qsizetype here = at;
        while (groupCount < MaxGroups) {
            Group &g = groups[groupCount++];
            g.first = digitCount;
            for (int d; (d = digitAt(here)) >= 0; here += digitLength(here)) {
                if (g.count < MaxGroupDigits)
                    m_digits[digitCount++] = std::uint8_t(d);
                ++g.count;
            }
            g.end = here;
            // A number has at most 15 digits with its country code: enough read.
            if (g.count > 15 || digitCount >= 15)
                break;
            qsizetype length = 0;
            const Joint joint = jointAt(here, length);
            if (joint == Joint::None)
                break;
            qsizetype next = here + length;
            if (joint == Joint::Close) {
                qsizetype more = 0;
                if (jointAt(next, more) == Joint::Separator)
                    next += more;
            }
            if (digitAt(next) < 0)
                break;
            g.joint = joint;
            here = next;
        }

        const Group &head = groups[0];
        const std::uint8_t *d = m_digits;
        const bool codeAlone = (head.count == 2 && d[0] == 8 && d[1] == 6)
                               || (head.count == 4 && d[0] == 0 && d[1] == 0 && d[2] == 8 && d[3] == 6);
        qsizetype end = -1;
        if (codeAlone && head.joint != Joint::None)
            end = bodyAt(groups, groupCount, 1, take);
        if (end < 0 && ((head.count == 13 && d[0] == 8 && d[1] == 6)
                        || (head.count == 15 && d[0] == 0 && d[1] == 0 && d[2] == 8 && d[3] == 6))) {
            const std::uint8_t *number = d + head.count - MobileRanges::Length;
            if (m_ranges.isMobile(number)) {
                handOn(number, take);
                end = head.end;
            }
        }
        if (end < 0)
            end = bodyAt(groups, groupCount, 0, take);
        return end >= 0 ? end : head.end;
    }

    // The number that the groups from `first` make, if they make one:
    // listed, and the byte after it returned; -1 otherwise.
    template<typename Take>
    qsizetype bodyAt(const Group *groups, int groupCount, int first, Take &&take)
    {
        static constexpr int Shapes[][4] = {{1, 11}, {3, 3, 4, 4}, {2, 3, 8}, {3, 4, 3, 4}, {2, 7, 4}};
        for (const auto &shape : Shapes) {
            const int parts = shape[0];
            if (first + parts > groupCount)
                continue;
            bool fits = true;
            for (int i = 0; i < parts && fits; ++i) {
                const Group &g = groups[first + i];
                fits = g.count == shape[i + 1] && (i == parts - 1 || g.joint == Joint::Separator);
            }
            if (!fits)
                continue;
            const std::uint8_t *number = m_digits + groups[first].first; // the groups' digits stand in a row
            if (!m_ranges.isMobile(number))
                return -1;
            handOn(number, take);
            return groups[first + parts - 1].end;
        }
        return -1;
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
    qsizetype m_known = 0; // a place where a character starts, at or before the scan
    std::uint8_t m_digits[MaxGroups * MaxGroupDigits];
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
    // The memory answers for rows of numbers at a time, as for the fixed
    // scan; the numbers are copies, as they are made of the text's digits.
    constexpr int Ahead = 64;
    char held[Ahead][MobileRanges::Length];
    QByteArrayView pending[Ahead];
    bool admitted[Ahead];
    int count = 0;
    auto drain = [&] {
        seen.admitAll(pending, count, remember, admitted);
        for (int i = 0; i < count; ++i) {
            if (admitted[i])
                list(pending[i]);
        }
        count = 0;
    };
    if (!remember && seen.isEmpty()) {
        scanBytes(text, ranges, true, list);
        return;
    }
    scanBytes(text, ranges, true, [&](QByteArrayView number) {
        std::memcpy(held[count], number.data(), MobileRanges::Length);
        pending[count] = QByteArrayView(held[count], MobileRanges::Length);
        if (++count == Ahead)
            drain();
    });
    drain();
}
