#include "search/NumberScan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define HARVELO_SCAN_SSE2 1
#endif
// Where the compiler can build a 32-byte version beside the baseline one,
// the processor decides at run time which one runs.
#if defined(HARVELO_SCAN_SSE2) && (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define HARVELO_SCAN_AVX2 1
#endif

namespace {

constexpr int PassesPerLine = 3;
constexpr qsizetype Window = 255;
constexpr qsizetype AcceptedLength = 11;
constexpr std::size_t PrefixCount = std::tuple_size_v<MobilePrefixArray>;

inline bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The end of the digit run that starts at `from`, reading no further than `end`.
inline qsizetype runEndFrom(const char *text, qsizetype from, qsizetype end)
{
    while (from < end && isAsciiDigit(text[from]))
        ++from;
    return from;
}

// First occurrence of `needle` that lies wholly inside [from, to) of `text`, or -1.
qsizetype findIn(const char *text, qsizetype from, qsizetype to, const QByteArray &needle)
{
    const qsizetype n = needle.size();
    if (n == 0 || to - from < n)
        return -1;
    const char *first = needle.constData();
    const char *p = text + from;
    const char *const lastStart = text + to - n; // last position where a match fits
    for (;;) {
        p = static_cast<const char *>(std::memchr(p, first[0], std::size_t(lastStart - p + 1)));
        if (!p)
            return -1;
        if (n == 1 || std::memcmp(p + 1, first + 1, std::size_t(n - 1)) == 0)
            return p - text;
        if (p == lastStart)
            return -1;
        ++p;
    }
}

// The accepted candidates of one line, in the order the steps find them.
// At most one per step.
struct LineCandidates
{
    qsizetype at[PassesPerLine * PrefixCount];
    int count = 0;
    void add(qsizetype position) { at[count++] = position; }
};

// The steps for any prefixes: one search of the work line per prefix and
// step, as the rule states it.
void scanLineAnyPrefixes(QByteArrayView line, const MobilePrefixArray &prefixes, LineCandidates &out)
{
    constexpr qsizetype Unknown = -2; // not searched yet in this line
    constexpr qsizetype Absent = -1;  // absent from the work line, so from every later one too
    const char *const text = line.data();
    // The work line is always a slice [begin, end) of the line: steps only
    // ever drop bytes at its front or its end.
    qsizetype begin = 0;
    qsizetype end = line.size();

    // Where each prefix was last found. A hit at or after `begin` is still
    // the first occurrence in the work line if it also fits before `end`
    // (nothing between the old and the new front matched); a prefix absent
    // from the work line stays absent from every slice of it.
    qsizetype found[PrefixCount];
    for (auto &f : found)
        f = Unknown;

    for (int pass = 0; pass < PassesPerLine; ++pass) {
        for (std::size_t k = 0; k < PrefixCount; ++k) {
            if (found[k] == Absent)
                continue;
            const QByteArray &prefix = prefixes[k];
            if (prefix.isEmpty()) {
                found[k] = Absent;
                continue;
            }
            qsizetype at = found[k];
            if (at < begin) {
                at = findIn(text, begin, end, prefix);
                found[k] = at;
                if (at < 0)
                    continue;
            } else if (at + prefix.size() > end) {
                // The first occurrence from the front no longer fits: none does.
                found[k] = Absent;
                continue;
            }

            // Jump to the match and keep at most one window from it.
            begin = at;
            if (end - begin > Window)
                end = begin + Window;
            const qsizetype runStart = begin;
            begin = runEndFrom(text, begin, end); // the run's digits are consumed, accepted or not
            if (begin - runStart == AcceptedLength)
                out.add(runStart);
        }
    }
}

// The prefixes the program uses are two bytes with the same first byte
// ("13", "15", ...). For those, one pass over the line finds every place
// where any of them stands, and the 18 steps then only walk that short list
// instead of searching the line six times.
class TwoByteScanner
{
public:
    // False when the prefixes are not of that kind.
    bool setUp(const MobilePrefixArray &prefixes)
    {
        std::memset(m_isSecond, 0, sizeof m_isSecond);
        bool any = false;
        unsigned lo = 255, hi = 0;
        for (std::size_t k = 0; k < PrefixCount; ++k) {
            const QByteArray &p = prefixes[k];
            m_second[k] = -1;
            if (p.isEmpty())
                continue; // never occurs
            // Line breaks in a prefix: such a prefix never stands inside a
            // line, and the plain steps know that without help.
            if (p.size() != 2 || (any && p[0] != m_first) || p.contains('\r') || p.contains('\n') || p.contains('\0'))
                return false;
            any = true;
            m_first = p[0];
            const unsigned char s = static_cast<unsigned char>(p[1]);
            m_second[k] = s;
            m_isSecond[s] = true;
            lo = std::min(lo, unsigned(s));
            hi = std::max(hi, unsigned(s));
        }
        m_lo = static_cast<unsigned char>(any ? lo : 1);
        m_span = static_cast<unsigned char>(any ? hi - lo : 0);
        m_any = any;
        return true;
    }

    void scanLine(QByteArrayView line, LineCandidates &out)
    {
        if (!m_any)
            return;
        scanLineFrom(line.data(), 0, 0, line.size(), out);
    }

    // The lines of `text`, each cut at every CR and LF (a CR LF pair leaves
    // an empty line between the two, which holds nothing), skipping at
    // vector speed over every stretch where no prefix stands. The accepted
    // candidates go to `take` as positions in `text`.
    template<typename Take>
    void scanText(QByteArrayView whole, Take &&take)
    {
        if (!m_any)
            return;
        const char *const text = whole.data();
        const qsizetype size = whole.size();
        qsizetype lineStart = 0;
        qsizetype at = 0;
        for (;;) {
            bool isBreak = false;
#ifdef HARVELO_SCAN_AVX2
            if (m_avx2) {
                const qsizetype hit = nextMarkWide(text, at, size, isBreak);
                at = hit >= 0 ? hit : nextMark(text, -hit - 1, size, isBreak); // the last bytes the narrow way
            } else
#endif
                at = nextMark(text, at, size, isBreak);
            if (at == size || (isBreak && text[at] == '\0'))
                return; // the text ends at its first NUL
            if (isBreak) {
                lineStart = ++at;
                continue;
            }
            // The first prefix of a line: the line is worth the steps.
            const qsizetype lineEnd = nextBreak(text, at + 2, size);
            LineCandidates found;
            scanLineFrom(text, lineStart, at, lineEnd, found);
            for (int i = 0; i < found.count; ++i)
                take(QByteArrayView(text + found.at[i], AcceptedLength));
            at = lineEnd;
        }
    }

    // The line [begin, end) of `text`, in which no prefix stands before `from`.
    void scanLineFrom(const char *text, qsizetype begin, qsizetype from, qsizetype end, LineCandidates &out)
    {
        collect(text, from, end);
        if (m_hits.empty())
            return;

        // Per prefix, the index in m_hits of its next possible match; hits only
        // ever fall behind the front of the work line, never come back.
        std::size_t cursor[PrefixCount] = {};
        const std::size_t hitCount = m_hits.size();
        std::size_t ahead = 0; // the first hit still inside the work line
        for (int pass = 0; pass < PassesPerLine; ++pass) {
            for (std::size_t k = 0; k < PrefixCount; ++k) {
                // Once no hit is left in the work line, no later step of
                // the line can match: most lines end here after a step or two.
                while (ahead < hitCount && m_hits[ahead].at < begin)
                    ++ahead;
                if (ahead == hitCount || m_hits[ahead].at + 2 > end)
                    return;
                const int second = m_second[k];
                std::size_t i = cursor[k];
                while (i < hitCount && (m_hits[i].at < begin || m_hits[i].second != second))
                    ++i;
                cursor[k] = i;
                if (i == hitCount || m_hits[i].at + 2 > end)
                    continue; // no occurrence in the work line

                begin = m_hits[i].at;
                if (end - begin > Window)
                    end = begin + Window;
                const qsizetype runStart = begin;
                begin = runEndFrom(text, begin, end);
                if (begin - runStart == AcceptedLength)
                    out.add(runStart);
            }
        }
    }

private:
    struct Hit
    {
        qsizetype at;
        int second;
    };

    // The first place at or after `at` that holds a line break, a prefix or
    // a NUL (the end of the text), or `size`; `isBreak` tells a break or NUL
    // from a prefix.
#ifdef HARVELO_SCAN_AVX2
    // nextMark 32 places at a time, up to where fewer than 33 bytes are left;
    // when it found nothing before that place p, it returns -p - 1.
    __attribute__((target("avx2"))) qsizetype nextMarkWide(const char *text, qsizetype at, qsizetype size,
                                                           bool &isBreak) const
    {
        const __m256i first = _mm256_set1_epi8(m_first);
        const __m256i lo = _mm256_set1_epi8(static_cast<char>(m_lo));
        const __m256i span = _mm256_set1_epi8(static_cast<char>(m_span));
        const __m256i cr = _mm256_set1_epi8('\r');
        const __m256i lf = _mm256_set1_epi8('\n');
        const __m256i nul = _mm256_setzero_si256();
        for (; at + 33 <= size; at += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + at));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + at + 1));
            const __m256i d = _mm256_sub_epi8(b, lo);
            const __m256i inRange = _mm256_cmpeq_epi8(_mm256_min_epu8(d, span), d);
            const __m256i prefix = _mm256_and_si256(_mm256_cmpeq_epi8(a, first), inRange);
            const __m256i lineBreak = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(a, lf)), _mm256_cmpeq_epi8(a, nul));
            const unsigned breaks = unsigned(_mm256_movemask_epi8(lineBreak));
            unsigned prefixes = unsigned(_mm256_movemask_epi8(prefix));
            while (prefixes && !m_isSecond[static_cast<unsigned char>(text[at + std::countr_zero(prefixes) + 1])])
                prefixes &= prefixes - 1;
            if (const unsigned marks = breaks | prefixes) {
                const qsizetype hit = at + std::countr_zero(marks);
                isBreak = (breaks >> (hit - at)) & 1u;
                return hit;
            }
        }
        return -at - 1;
    }
#endif

    qsizetype nextMark(const char *text, qsizetype at, qsizetype size, bool &isBreak) const
    {
#ifdef HARVELO_SCAN_SSE2
        const __m128i first = _mm_set1_epi8(m_first);
        const __m128i lo = _mm_set1_epi8(static_cast<char>(m_lo));
        const __m128i span = _mm_set1_epi8(static_cast<char>(m_span));
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i nul = _mm_setzero_si128();
        for (; at + 17 <= size; at += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at + 1));
            const __m128i d = _mm_sub_epi8(b, lo);
            const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(d, span), d);
            const __m128i prefix = _mm_and_si128(_mm_cmpeq_epi8(a, first), inRange);
            const __m128i lineBreak = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, cr), _mm_cmpeq_epi8(a, lf)),
                                                   _mm_cmpeq_epi8(a, nul));
            const unsigned breaks = unsigned(_mm_movemask_epi8(lineBreak));
            unsigned prefixes = unsigned(_mm_movemask_epi8(prefix));
            // Only a prefix whose second byte is really one of the set counts.
            while (prefixes && !m_isSecond[static_cast<unsigned char>(text[at + std::countr_zero(prefixes) + 1])])
                prefixes &= prefixes - 1;
            if (const unsigned marks = breaks | prefixes) {
                const qsizetype hit = at + std::countr_zero(marks);
                isBreak = (breaks >> (hit - at)) & 1u;
                return hit;
            }
        }
#endif
        for (; at < size; ++at) {
            const char c = text[at];
            if (c == '\r' || c == '\n' || c == '\0') {
                isBreak = true;
                return at;
            }
            if (c == m_first && at + 1 < size && m_isSecond[static_cast<unsigned char>(text[at + 1])]) {
                isBreak = false;
                return at;
            }
        }
        return size;
    }

    // The end of the line that `at` is in: its break, the NUL that ends the
    // text, or `size`.
    static qsizetype nextBreak(const char *text, qsizetype at, qsizetype size)
    {
#ifdef HARVELO_SCAN_SSE2
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i nul = _mm_setzero_si128();
        for (; at + 16 <= size; at += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
            const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, cr), _mm_cmpeq_epi8(a, lf)),
                                              _mm_cmpeq_epi8(a, nul));
            if (const unsigned breaks = unsigned(_mm_movemask_epi8(ends)))
                return at + std::countr_zero(breaks);
        }
#endif
        for (; at < size; ++at) {
            if (text[at] == '\r' || text[at] == '\n' || text[at] == '\0')
                return at;
        }
        return size;
    }

    // Every place in the line from `from` to `size` where a prefix stands, in
    // order, as far as a step can ever look: once the first prefix of the
    // order has been seen, the window that its match opens ends the line for
    // every later step.
    void collect(const char *text, qsizetype from, qsizetype size)
    {
        m_hits.clear();
        qsizetype limit = size; // a hit must end by here
        const int firstSecond = m_second[0];
        auto consider = [&](qsizetype at) -> bool {
            if (at + 2 > limit)
                return false;
            const unsigned char s = static_cast<unsigned char>(text[at + 1]);
            if (!m_isSecond[s])
                return true;
            m_hits.push_back({at, s});
            if (s == firstSecond && limit > at + Window)
                limit = at + Window;
            return true;
        };
        qsizetype at = from;
#ifdef HARVELO_SCAN_SSE2
        const __m128i first = _mm_set1_epi8(m_first);
        const __m128i lo = _mm_set1_epi8(static_cast<char>(m_lo));
        const __m128i span = _mm_set1_epi8(static_cast<char>(m_span));
        // 16 places at a time; the second byte of the last one is read too.
        for (; at + 17 <= limit; at += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at + 1));
            const __m128i d = _mm_sub_epi8(b, lo);
            const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(d, span), d); // lo <= b <= lo + span
            unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), inRange)));
            while (mask) {
                if (!consider(at + std::countr_zero(mask)))
                    return;
                mask &= mask - 1;
            }
        }
#endif
        for (; at + 2 <= limit; ++at) {
            if (text[at] == m_first && !consider(at))
                return;
        }
    }

    char m_first = 0;
    int m_second[PrefixCount] = {};
    bool m_isSecond[256] = {};
    unsigned char m_lo = 1, m_span = 0;
    bool m_any = false;
#ifdef HARVELO_SCAN_AVX2
    bool m_avx2 = __builtin_cpu_supports("avx2");
#endif
    std::vector<Hit> m_hits;
};

// Hands the accepted candidates of `lines` to `take(number)` in order.
template<typename Take>
void forEachCandidate(const QList<QByteArray> &lines, const MobilePrefixArray &prefixes, Take &&take)
{
    TwoByteScanner fast;
    const bool twoByte = fast.setUp(prefixes);
    for (const QByteArray &line : lines) {
        LineCandidates found;
        if (twoByte)
            fast.scanLine(line, found);
        else
            scanLineAnyPrefixes(line, prefixes, found);
        for (int i = 0; i < found.count; ++i)
            take(QByteArrayView(line.constData() + found.at[i], AcceptedLength));
    }
}

// The same for the lines of a whole text under the line readers' rule.
template<typename Take>
void forEachCandidateInText(QByteArrayView text, const MobilePrefixArray &prefixes, Take &&take)
{
    TwoByteScanner fast;
    if (fast.setUp(prefixes)) {
        fast.scanText(text, take); // stops at the NUL itself, in the same pass
        return;
    }
    if (const void *nul = text.isEmpty() ? nullptr : std::memchr(text.data(), 0, std::size_t(text.size())))
        text = text.first(static_cast<const char *>(nul) - text.data());
    // Cut at every CR and every LF: the empty line inside a CR LF holds nothing.
    qsizetype start = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] != '\r' && text[at] != '\n')
            continue;
        const QByteArrayView line = text.sliced(start, at - start);
        LineCandidates found;
        scanLineAnyPrefixes(line, prefixes, found);
        for (int i = 0; i < found.count; ++i)
            take(QByteArrayView(line.data() + found.at[i], AcceptedLength));
        start = at + 1;
    }
}

// Candidates are collected a few dozen ahead of the memory's verdicts: the
// scan itself never depends on what is remembered, and the memory can start
// fetching the places of the next numbers while it answers for this one.
// The verdicts, the remembering and the listing still go one number after
// the other, in the scan's order.
template<typename ForEachCandidate, typename List>
void admitInOrder(ForEachCandidate &&forEachCandidate, NumberMemory &seen, bool remember, List &&list)
{
    constexpr int Ahead = 64;
    QByteArrayView pending[Ahead];
    int count = 0;
    auto drain = [&] {
        for (int i = 0; i < count; ++i) {
            if (seen.admit(pending[i], remember))
                list(pending[i]);
        }
        count = 0;
    };
    forEachCandidate([&](QByteArrayView number) {
        seen.prefetch(number);
        pending[count++] = number;
        if (count == Ahead)
            drain();
    });
    drain();
}

} // namespace

MobilePrefixArray standardMobilePrefixes()
{
    return {QByteArray("13"), QByteArray("15"), QByteArray("18"),
            QByteArray("14"), QByteArray("16"), QByteArray("17")};
}

void scanPageLines(const QList<QByteArray> &lines, const MobilePrefixArray &prefixes, NumberMemory &seen,
                   bool remember, const std::function<void(const QByteArray &number)> &list)
{
    admitInOrder([&](auto &&take) { forEachCandidate(lines, prefixes, take); }, seen, remember,
                 [&list](QByteArrayView number) { list(number.toByteArray()); });
}

void scanPageNumbers(const QList<QByteArray> &lines, const MobilePrefixArray &prefixes, NumberMemory &seen,
                     bool remember, const std::function<void(QByteArrayView number)> &list)
{
    admitInOrder([&](auto &&take) { forEachCandidate(lines, prefixes, take); }, seen, remember, list);
}

void scanTextNumbers(QByteArrayView text, const MobilePrefixArray &prefixes, NumberMemory &seen, bool remember,
                     const std::function<void(QByteArrayView number)> &list)
{
    admitInOrder([&](auto &&take) { forEachCandidateInText(text, prefixes, take); }, seen, remember, list);
}
