#include "search/NumberScan.h"

#include "search/AdmitInOrder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define HARVELO_SCAN_SSE2 1
#endif
// On x86-64 a 32-byte version is built beside the baseline one and the
// processor decides at run time which one runs. GCC and clang need to be
// told that one function may use AVX2; MSVC takes the intrinsics as they are.
#if defined(HARVELO_SCAN_SSE2) && (defined(__x86_64__) || defined(_M_X64))
#include <immintrin.h>
#define HARVELO_SCAN_AVX2 1
#if defined(__GNUC__) || defined(__clang__)
#define HARVELO_TARGET_AVX2 __attribute__((target("avx2")))
#else
#include <intrin.h>
#define HARVELO_TARGET_AVX2
#endif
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

// The end of the digit run that starts at `from`, reading no further than
// `end`: 16 bytes at a time wherever 16 bytes are readable (up to
// `readable`, which is at least `end`), as a run is 11 digits or more when
// it matters.
inline qsizetype digitRunEnd(const char *text, qsizetype from, qsizetype end, qsizetype readable,
                             bool vector = true)
{
#ifdef HARVELO_SCAN_SSE2
    if (!vector)
        return runEndFrom(text, from, end);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    for (; from < end && from + 16 <= readable; from += 16) {
        const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text + from)), zero);
        const unsigned digits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, nine), d)));
        if (digits != 0xFFFFu)
            return std::min(end, from + std::countr_one(digits));
    }
    if (from >= end)
        return end;
#else
    Q_UNUSED(readable);
#endif
    return runEndFrom(text, from, end);
}

// What the block marks look for: a first byte followed by a byte in
// [lo, lo + span].
struct MarkSet
{
    char first = 0;
    unsigned char lo = 1;
    unsigned char span = 0;
};

// The places of 64 bytes of text: bit i stands for byte i.
struct BlockMarks
{
    std::uint64_t breaks;   // CR, LF or NUL
    std::uint64_t prefixes; // the first byte, with a second byte in range after it
    std::uint64_t digits;   // '0' to '9'
};

constexpr qsizetype BlockSize = 64;
constexpr int BlocksPerBatch = 64;

// Marks `blocks` blocks from `from`, reading one byte past the last; true
// when a NUL stands in them. Byte by byte: the fallback where no vector
// unit is known, and the yardstick the vector versions are tested against.
bool markBlocksPlain(const char *from, int blocks, const MarkSet &set, BlockMarks *out)
{
    bool anyNul = false;
    for (int b = 0; b < blocks; ++b, from += BlockSize) {
        std::uint64_t breaks = 0, prefixes = 0, digits = 0;
        for (int i = 0; i < BlockSize; ++i) {
            const char c = from[i];
            anyNul |= c == '\0';
            if (c == '\r' || c == '\n' || c == '\0')
                breaks |= std::uint64_t(1) << i;
            if (c == set.first && static_cast<unsigned char>(static_cast<unsigned char>(from[i + 1]) - set.lo) <= set.span)
                prefixes |= std::uint64_t(1) << i;
            if (isAsciiDigit(c))
                digits |= std::uint64_t(1) << i;
        }
        out[b] = {breaks, prefixes, digits};
    }
    return anyNul;
}

#ifdef HARVELO_SCAN_SSE2
bool markBlocksSse2(const char *from, int blocks, const MarkSet &set, BlockMarks *out)
{
    const __m128i first = _mm_set1_epi8(set.first);
    const __m128i lo = _mm_set1_epi8(static_cast<char>(set.lo));
    const __m128i span = _mm_set1_epi8(static_cast<char>(set.span));
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    __m128i anyNul = _mm_setzero_si128();
    for (int b = 0; b < blocks; ++b, from += BlockSize) {
        std::uint64_t breaks = 0, prefixes = 0, digits = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16 * part));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16 * part + 1));
            const __m128i d = _mm_sub_epi8(next, lo);
            const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(d, span), d); // lo <= next <= lo + span
            const __m128i isNul = _mm_cmpeq_epi8(a, nul);
            anyNul = _mm_or_si128(anyNul, isNul);
            const __m128i lineBreak = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, cr), _mm_cmpeq_epi8(a, lf)), isNul);
            breaks |= std::uint64_t(unsigned(_mm_movemask_epi8(lineBreak))) << (16 * part);
            prefixes |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), inRange))))
                        << (16 * part);
            const __m128i value = _mm_sub_epi8(a, zero);
            digits |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(value, nine), value))))
                      << (16 * part);
        }
        out[b] = {breaks, prefixes, digits};
    }
    return _mm_movemask_epi8(anyNul) != 0;
}
#endif

#ifdef HARVELO_SCAN_AVX2
HARVELO_TARGET_AVX2 bool markBlocksAvx2(const char *from, int blocks, const MarkSet &set, BlockMarks *out)
{
    const __m256i first = _mm256_set1_epi8(set.first);
    const __m256i lo = _mm256_set1_epi8(static_cast<char>(set.lo));
    const __m256i span = _mm256_set1_epi8(static_cast<char>(set.span));
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i nul = _mm256_setzero_si256();
    const __m256i zero = _mm256_set1_epi8('0');
    const __m256i nine = _mm256_set1_epi8(9);
    __m256i anyNul = _mm256_setzero_si256();
    for (int b = 0; b < blocks; ++b, from += BlockSize) {
        std::uint64_t breaks = 0, prefixes = 0, digits = 0;
        for (int part = 0; part < 2; ++part) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 32 * part));
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 32 * part + 1));
            const __m256i d = _mm256_sub_epi8(next, lo);
            const __m256i inRange = _mm256_cmpeq_epi8(_mm256_min_epu8(d, span), d);
            const __m256i isNul = _mm256_cmpeq_epi8(a, nul);
            anyNul = _mm256_or_si256(anyNul, isNul);
            const __m256i lineBreak =
                _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(a, lf)), isNul);
            breaks |= std::uint64_t(unsigned(_mm256_movemask_epi8(lineBreak))) << (32 * part);
            prefixes |= std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), inRange))))
                        << (32 * part);
            const __m256i value = _mm256_sub_epi8(a, zero);
            digits |= std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(value, nine), value))))
                      << (32 * part);
        }
        out[b] = {breaks, prefixes, digits};
    }
    return _mm256_movemask_epi8(anyNul) != 0;
}

bool processorHasAvx2()
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_cpu_supports("avx2");
#else
    int info[4];
    __cpuid(info, 1);
    const bool osSavesYmm = (info[2] & (1 << 27)) && (info[2] & (1 << 28)) && (_xgetbv(0) & 6) == 6;
    if (!osSavesYmm)
        return false;
    __cpuidex(info, 7, 0);
    return (info[1] & (1 << 5)) != 0;
#endif
}
#endif

ScanPath bestScanPath()
{
#ifdef HARVELO_SCAN_AVX2
    if (processorHasAvx2())
        return ScanPath::Avx2;
#endif
#ifdef HARVELO_SCAN_SSE2
    return ScanPath::Sse2;
#else
    return ScanPath::Plain;
#endif
}

std::atomic<ScanPath> &chosenScanPath()
{
    static std::atomic<ScanPath> path(bestScanPath());
    return path;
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
        std::memset(m_slotOf, 0, sizeof m_slotOf);
        std::fill(std::begin(m_firstStep), std::end(m_firstStep), int(PrefixCount));
        m_digitPrefixes = true;
        int distinctSeconds = 0;
        for (auto &slot : m_stepSlot)
            slot = NoSlot;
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
            if (!m_isSecond[s])
                m_slotOf[s] = static_cast<unsigned char>(distinctSeconds++);
            m_isSecond[s] = true;
            m_stepSlot[k] = m_slotOf[s];
            m_firstStep[s] = std::min(m_firstStep[s], int(k));
            m_digitPrefixes = m_digitPrefixes && isAsciiDigit(p[0]) && isAsciiDigit(p[1]);
            lo = std::min(lo, unsigned(s));
            hi = std::max(hi, unsigned(s));
        }
        m_everySecondInRange = any && distinctSeconds == int(hi - lo + 1);
        m_lo = static_cast<unsigned char>(any ? lo : 1);
        m_span = static_cast<unsigned char>(any ? hi - lo : 0);
        m_any = any;
        m_set = {m_first, m_lo, m_span};
        return true;
    }

    void scanLine(QByteArrayView line, LineCandidates &out)
    {
        if (!m_any)
            return;
        scanLineFrom(line.data(), 0, 0, line.size(), out);
    }

    // The lines of `text`, each cut at every CR and LF (a CR LF pair leaves
    // an empty line between the two, which holds nothing), in one pass: the
    // places of the breaks, the prefixes and the digits come 64 bytes at a
    // time as bit masks. A candidate needs a prefix with at least 11 digits
    // from it (exactly 11 end its run, or a window ends after the eleventh),
    // so only the lines that hold such a place can list anything: those go
    // through the steps, the rest cost the masks alone, however many other
    // prefixes (dates, prices, short numbers) they hold. The accepted
    // candidates go to `take` as views into `text`, in order.
    template<typename Take>
    void scanText(QByteArrayView whole, Take &&take)
    {
        if (!m_any)
            return;
        const char *const text = whole.data();
        m_textForMarks = text;
        const qsizetype readable = whole.size();
        qsizetype size = whole.size();
        qsizetype lineStart = 0; // after the last break of the blocks walked so far
        qsizetype resume = 0;    // the lines before this place are done

        // One block more than a batch: the runs that start in its last
        // block end in the next one.
        BlockMarks marks[BlocksPerBatch + 1];
        for (qsizetype base = 0; base < size; base += BlockSize * BlocksPerBatch) {
            const qsizetype batchBytes = std::min<qsizetype>(size - base, BlockSize * BlocksPerBatch);
            const int blocks = int((batchBytes + BlockSize - 1) / BlockSize);
            const int marked = blocks + (base + qsizetype(blocks) * BlockSize < size ? 1 : 0);
            // A block's masks read one byte past it (the second byte of its
            // last place), so the blocks that reach the end are marked from
            // a copy with room behind it.
            const int safe = int(std::max<qsizetype>(0, (size - base - 1) / BlockSize));
            const int direct = std::min(marked, safe);
            bool anyNul = markBlocks(text + base, direct, marks);
            for (int b = direct; b < marked; ++b)
                anyNul |= markTail(text, base + qsizetype(b) * BlockSize, size, marks[b]);
            if (marked == blocks)
                marks[blocks] = {0, 0, 0};
            int lastBlock = blocks;
            if (anyNul) {
                // The text ends at its first NUL: nothing behind it counts.
                const qsizetype seen = std::min<qsizetype>(size - base, qsizetype(marked) * BlockSize);
                if (const void *nul = std::memchr(text + base, 0, std::size_t(seen))) {
                    size = static_cast<const char *>(nul) - text;
                    const qsizetype inBatch = size - base;
                    const int nulBlock = int(inBatch / BlockSize);
                    const int bit = int(inBatch % BlockSize);
                    for (int b = nulBlock + 1; b <= blocks; ++b)
                        marks[b] = {0, 0, 0};
                    BlockMarks &m = marks[nulBlock];
                    m.prefixes &= (std::uint64_t(1) << bit) - 1;
                    m.digits &= (std::uint64_t(1) << bit) - 1;
                    m.breaks &= (std::uint64_t(2) << bit) - 1;
                    lastBlock = std::min(blocks, nulBlock + 1);
                }
            }
            // The places where a prefix has 11 digits from it, worked out for
            // the whole batch in one loop without a branch, and the blocks
            // that hold any as one mask: most blocks of most texts hold
            // none, and the walk below never sees them.
            std::uint64_t candidates[BlocksPerBatch];
            std::uint64_t blocksWithCandidates = 0;
            static_assert(BlocksPerBatch <= 64);
            for (int b = 0; b < lastBlock; ++b) {
                candidates[b] = marks[b].prefixes & elevenDigitsFrom(marks[b].digits, marks[b + 1].digits);
                blocksWithCandidates |= std::uint64_t(candidates[b] != 0) << b;
            }
            while (blocksWithCandidates) {
                const int b = std::countr_zero(blocksWithCandidates);
                blocksWithCandidates &= blocksWithCandidates - 1;
                const qsizetype blockStart = base + qsizetype(b) * BlockSize;
                std::uint64_t places = candidates[b];
                if (resume > blockStart)
                    places &= afterBit(resume - blockStart);
                while (places) {
                    const int at = std::countr_zero(places);
                    const qsizetype start = lineStartBefore(marks, base, b, at, lineStart);
                    const qsizetype end = lineEnd(text, marks, b, at, base, lastBlock, size);
                    // The line's prefixes from the masks where the whole line
                    // is in this batch, else from its text.
                    if (start < base || !collectFromMarks(marks, base, start, end))
                        collect(text, start, end);
                    decideLine(text, end, readable, take);
                    resume = end + 1;
                    places &= afterBit(resume - blockStart);
                }
            }
            // Where the line that goes on into the next batch starts.
            for (int b = lastBlock - 1; b >= 0; --b) {
                if (marks[b].breaks) {
                    lineStart = base + qsizetype(b) * BlockSize + (63 - std::countl_zero(marks[b].breaks)) + 1;
                    break;
                }
            }
        }
    }

    // The start of the line that holds bit `at` of block `b` of the batch at
    // `base`: after the last break before it in the batch, else
    // `batchLineStart`, where the line that reaches into the batch starts.
    static qsizetype lineStartBefore(const BlockMarks *marks, qsizetype base, int b, int at, qsizetype batchLineStart)
    {
        std::uint64_t before = marks[b].breaks & ((std::uint64_t(1) << at) - 1);
        while (!before && b > 0)
            before = marks[--b].breaks;
        if (!before)
            return batchLineStart;
        return base + qsizetype(b) * BlockSize + (63 - std::countl_zero(before)) + 1;
    }

    // The bits of a block at and after `bit` (none when it is past the block).
    static std::uint64_t afterBit(qsizetype bit)
    {
        return bit >= BlockSize ? 0 : ~((std::uint64_t(1) << bit) - 1);
    }

    // Bit i set when the bytes i to i + 10 are digits; `next` holds the
    // digits of the block after this one.
    static std::uint64_t elevenDigitsFrom(std::uint64_t digits, std::uint64_t next)
    {
        static_assert(AcceptedLength == 11);
        // Runs of 2, 4 and 8 by doubling, each with the bits it takes from
        // the next block (only its low bits are ever shifted in), then 8 and
        // the 4 that start at the eighth digit's place: 11.
        const std::uint64_t two = digits & ((digits >> 1) | (next << 63));
        const std::uint64_t twoNext = next & (next >> 1);
        const std::uint64_t four = two & ((two >> 2) | (twoNext << 62));
        const std::uint64_t fourNext = twoNext & (twoNext >> 2);
        const std::uint64_t eight = four & ((four >> 4) | (fourNext << 60));
        return eight & ((four >> 7) | (fourNext << 57));
    }

    // The end of the line that holds bit `at` of block `b` (a digit, so no
    // break): its break, or the end of the text.
    qsizetype lineEnd(const char *text, const BlockMarks *marks, int b, int at, qsizetype base, int lastBlock,
                      qsizetype size) const
    {
        if (const std::uint64_t after = marks[b].breaks & afterBit(at))
            return base + qsizetype(b) * BlockSize + std::countr_zero(after);
        for (int next = b + 1; next < lastBlock; ++next) {
            if (marks[next].breaks)
                return base + qsizetype(next) * BlockSize + std::countr_zero(marks[next].breaks);
        }
        // Past the batch: the text itself, whose blocks are not marked yet.
        qsizetype p = base + qsizetype(lastBlock) * BlockSize;
#ifdef HARVELO_SCAN_SSE2
        if (m_path != ScanPath::Plain) {
            const __m128i cr = _mm_set1_epi8('\r');
            const __m128i lf = _mm_set1_epi8('\n');
            const __m128i nul = _mm_setzero_si128();
            for (; p + 16 <= size; p += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p));
                const unsigned found = unsigned(_mm_movemask_epi8(
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, cr), _mm_cmpeq_epi8(a, lf)), _mm_cmpeq_epi8(a, nul))));
                if (found)
                    return p + std::countr_zero(found);
            }
        }
#endif
        for (; p < size; ++p) {
            if (text[p] == '\r' || text[p] == '\n' || text[p] == '\0')
                return p;
        }
        return size;
    }

    // collect() for the line [start, end) from the masks of the batch at
    // `base`, or false when the line reaches past the batch's masks.
    bool collectFromMarks(const BlockMarks *marks, qsizetype base, qsizetype start, qsizetype end)
    {
        if (end > base + qsizetype(BlocksPerBatch) * BlockSize)
            return false;
        m_hits.clear();
        qsizetype limit = end; // a hit must end by here
        const int firstSecond = m_second[0];
        // Offsets from the batch's start, which is never after the line's.
        const std::size_t from = std::size_t(start - base);
        for (std::size_t block = from / BlockSize; base + qsizetype(block * BlockSize) < limit; ++block) {
            std::uint64_t places = marks[block].prefixes;
            if (block == from / BlockSize)
                places &= afterBit(qsizetype(from % BlockSize));
            while (places) {
                const qsizetype at = base + qsizetype(block * BlockSize) + std::countr_zero(places);
                places &= places - 1;
                if (at + 2 > limit)
                    return true;
                const unsigned char second = static_cast<unsigned char>(m_textForMarks[at + 1]);
                if (!m_everySecondInRange && !m_isSecond[second])
                    continue;
                m_hits.push_back({at, second});
                if (second == firstSecond && limit > at + Window)
                    limit = at + Window;
            }
        }
        return true;
    }

    // The steps on the line that ends at `end`, whose prefixes are in
    // m_hits; the text can be read up to `readable`.
    template<typename Take>
    void decideLine(const char *text, qsizetype end, qsizetype readable, Take &&take)
    {
        if (m_hits.empty())
            return;
        const bool vector = m_path != ScanPath::Plain;
        const qsizetype first = m_hits.front().at;
        if (m_digitPrefixes) {
            // Every prefix is two digits, so every hit stands inside a run
            // of digits. When all of the line's hits stand in the run of its
            // first one, the first step that matches takes that run to its
            // end and no later step finds anything: one candidate at most,
            // at the first place of the earliest step with a hit. Most lines
            // with a number are of this kind.
            const qsizetype runEnd = digitRunEnd(text, first, end, readable, vector);
            if (m_hits.back().at < runEnd) {
                qsizetype chosen = first;
                int earliest = m_firstStep[m_hits.front().second];
                for (std::size_t i = 1; i < m_hits.size(); ++i) {
                    if (m_firstStep[m_hits[i].second] < earliest) {
                        earliest = m_firstStep[m_hits[i].second];
                        chosen = m_hits[i].at;
                    }
                }
                if (std::min(runEnd, chosen + Window) - chosen == AcceptedLength)
                    take(QByteArrayView(text + chosen, AcceptedLength));
                return;
            }
        }
        if (m_hits.size() == 1) {
            // One prefix in the line: only its own step can match, and it
            // takes the run that starts there.
            if (digitRunEnd(text, first, std::min(end, first + Window), readable, vector) - first == AcceptedLength)
                take(QByteArrayView(text + first, AcceptedLength));
            return;
        }
        LineCandidates found;
        walkSteps(text, first, end, readable, found);
        for (int i = 0; i < found.count; ++i)
            take(QByteArrayView(text + found.at[i], AcceptedLength));
    }

    // The line [begin, end) of `text`, in which no prefix stands before `from`.
    void scanLineFrom(const char *text, qsizetype begin, qsizetype from, qsizetype end, LineCandidates &out)
    {
        collect(text, from, end);
        if (!m_hits.empty())
            walkSteps(text, begin, end, end, out);
    }

    // The 18 steps on the line [begin, end) of `text`, whose prefixes, as far
    // as a step can reach, are m_hits; the text can be read up to `readable`.
    void walkSteps(const char *text, qsizetype begin, qsizetype end, qsizetype readable, LineCandidates &out)
    {
        const std::size_t hitCount = m_hits.size();
        if (hitCount > 64) {
            walkManySteps(text, begin, end, readable, out);
            return;
        }
        // The hits as bits, one mask per second byte; a step's next match
        // is the lowest bit of its mask among the hits still alive (at or
        // after the front of the work line).
        std::uint64_t bySlot[PrefixCount + 1] = {};
        for (std::size_t i = 0; i < hitCount; ++i)
            bySlot[m_slotOf[m_hits[i].second]] |= std::uint64_t(1) << i;
        std::uint64_t alive = hitCount == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << hitCount) - 1;
        for (int pass = 0; pass < PassesPerLine; ++pass) {
            for (std::size_t k = 0; k < PrefixCount; ++k) {
                while (alive && m_hits[std::size_t(std::countr_zero(alive))].at < begin)
                    alive &= alive - 1;
                // No hit left in the work line: no later step can match.
                if (!alive || m_hits[std::size_t(std::countr_zero(alive))].at + 2 > end)
                    return;
                const std::uint64_t mine = bySlot[m_stepSlot[k]] & alive;
                if (!mine)
                    continue;
                const qsizetype at = m_hits[std::size_t(std::countr_zero(mine))].at;
                if (at + 2 > end)
                    continue; // no occurrence in the work line
                begin = at;
                if (end - begin > Window)
                    end = begin + Window;
                begin = digitRunEnd(text, at, end, readable, m_path != ScanPath::Plain); // the run's digits are consumed, accepted or not
                if (begin - at == AcceptedLength)
                    out.add(at);
            }
        }
    }

    void walkManySteps(const char *text, qsizetype begin, qsizetype end, qsizetype readable, LineCandidates &out)
    {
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
                begin = digitRunEnd(text, begin, end, readable, m_path != ScanPath::Plain);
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


    // Marks whole blocks straight from the text; the byte after the last
    // block must be readable. True when a NUL stands in them.
    bool markBlocks(const char *from, int blocks, BlockMarks *out) const
    {
        switch (m_path) {
#ifdef HARVELO_SCAN_AVX2
        case ScanPath::Avx2:
            return markBlocksAvx2(from, blocks, m_set, out);
#endif
#ifdef HARVELO_SCAN_SSE2
        case ScanPath::Sse2:
            return markBlocksSse2(from, blocks, m_set, out);
#endif
        default:
            return markBlocksPlain(from, blocks, m_set, out);
        }
    }

    // The block at `at`, which reaches the end of the text, through a copy
    // padded with a byte that is neither a break, a digit nor a prefix.
    bool markTail(const char *text, qsizetype at, qsizetype size, BlockMarks &out) const
    {
        char copy[BlockSize + 1];
        const qsizetype length = std::min<qsizetype>(size - at, BlockSize);
        std::memset(copy, ' ', sizeof copy);
        std::memcpy(copy, text + at, std::size_t(length));
        const bool anyNul = markBlocksPlain(copy, 1, m_set, &out);
        const std::uint64_t inText = length == BlockSize ? ~std::uint64_t(0) : (std::uint64_t(1) << length) - 1;
        out.breaks &= inText;
        out.prefixes &= inText;
        out.digits &= inText;
        return anyNul;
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
        if (m_path != ScanPath::Plain) {
            // 16 places at a time; the second byte of the last one is read too.
            const __m128i first = _mm_set1_epi8(m_first);
            const __m128i lo = _mm_set1_epi8(static_cast<char>(m_lo));
            const __m128i span = _mm_set1_epi8(static_cast<char>(m_span));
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
        }
#endif
        for (; at + 2 <= limit; ++at) {
            if (text[at] == m_first && !consider(at))
                return;
        }
    }

    char m_first = 0;
    MarkSet m_set;
    int m_second[PrefixCount] = {};
    bool m_isSecond[256] = {};
    // The distinct second bytes numbered, and each step's number: the hits
    // of a line as one bit mask per second byte.
    static constexpr int NoSlot = PrefixCount; // an empty prefix: never a hit
    unsigned char m_slotOf[256] = {};
    int m_stepSlot[PrefixCount] = {};
    // For each second byte, the first step whose prefix ends with it.
    int m_firstStep[256] = {};
    bool m_digitPrefixes = false; // every prefix two ASCII digits
    bool m_everySecondInRange = false; // the masks' range of second bytes holds only prefixes' ones
    unsigned char m_lo = 1, m_span = 0;
    bool m_any = false;
    ScanPath m_path = chosenScanPath().load(std::memory_order_relaxed);
    std::vector<Hit> m_hits;
    const char *m_textForMarks = nullptr; // the text scanText reads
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


} // namespace

QList<ScanPath> availableScanPaths()
{
    QList<ScanPath> paths{ScanPath::Plain};
#ifdef HARVELO_SCAN_SSE2
    paths.append(ScanPath::Sse2);
#endif
    if (bestScanPath() == ScanPath::Avx2)
        paths.append(ScanPath::Avx2);
    return paths;
}

ScanPath scanPath()
{
    return chosenScanPath().load(std::memory_order_relaxed);
}

void setScanPath(ScanPath path)
{
    if (availableScanPaths().contains(path))
        chosenScanPath().store(path, std::memory_order_relaxed);
}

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

QList<QByteArray> scanPageCandidates(const QList<QByteArray> &lines, const MobilePrefixArray &prefixes)
{
    QList<QByteArray> candidates;
    forEachCandidate(lines, prefixes, [&candidates](QByteArrayView number) { candidates.append(number.toByteArray()); });
    return candidates;
}

void admitCandidates(const QList<QByteArray> &candidates, NumberMemory &seen, bool remember,
                     const std::function<void(const QByteArray &number)> &list)
{
    // In rows, as admitInOrder asks; each listed number is the candidate
    // itself, shared rather than copied.
    constexpr int Ahead = 64;
    QByteArrayView pending[Ahead];
    bool admitted[Ahead];
    for (qsizetype first = 0; first < candidates.size(); first += Ahead) {
        const int count = int(std::min<qsizetype>(Ahead, candidates.size() - first));
        for (int i = 0; i < count; ++i)
            pending[i] = candidates.at(first + i);
        seen.admitAll(pending, count, remember, admitted);
        for (int i = 0; i < count; ++i) {
            if (admitted[i])
                list(candidates.at(first + i));
        }
    }
}

void scanTextNumbers(QByteArrayView text, const MobilePrefixArray &prefixes, NumberMemory &seen, bool remember,
                     const std::function<void(QByteArrayView number)> &list)
{
    admitInOrder([&](auto &&take) { forEachCandidateInText(text, prefixes, take); }, seen, remember, list);
}

void scanTextNumbers(QByteArrayView text, const MobilePrefixArray &prefixes, NumberSet &seen, bool remember,
                     const std::function<void(QByteArrayView number)> &list)
{
    admitInOrder([&](auto &&take) { forEachCandidateInText(text, prefixes, take); }, seen, remember, list);
}
