#include "search/NumberScan.h"

#include <cstring>

namespace {

constexpr int PassesPerLine = 3;
constexpr qsizetype Window = 255;
constexpr qsizetype AcceptedLength = 11;

inline bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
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

} // namespace

MobilePrefixArray standardMobilePrefixes()
{
    return {QByteArray("13"), QByteArray("15"), QByteArray("18"),
            QByteArray("14"), QByteArray("16"), QByteArray("17")};
}

void scanPageLines(const QList<QByteArray> &lines, const MobilePrefixArray &prefixes, NumberMemory &seen,
                   bool remember, const std::function<void(const QByteArray &number)> &list)
{
    constexpr std::size_t PrefixCount = std::tuple_size_v<MobilePrefixArray>;
    constexpr qsizetype Unknown = -2; // not searched yet in this line
    constexpr qsizetype Absent = -1;  // absent from the work line, so from every later one too

    for (const QByteArray &line : lines) {
        const char *const text = line.constData();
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

                qsizetype runEnd = begin;
                while (runEnd < end && isAsciiDigit(text[runEnd]))
                    ++runEnd;
                const qsizetype runStart = begin;
                begin = runEnd; // the run's digits are consumed, accepted or not

                if (runEnd - runStart != AcceptedLength)
                    continue;
                // Tests the memory whatever `remember` says, and remembers
                // before listing.
                const QByteArrayView run(text + runStart, AcceptedLength);
                if (!seen.admit(run, remember))
                    continue;
                list(run.toByteArray());
            }
        }
    }
}
