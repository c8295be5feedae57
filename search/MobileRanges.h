#pragma once
// Which 11-digit mainland numbers are mobile numbers, as libphonenumber's
// metadata for CN says: its national number patterns (the country's
// general one, the mobile one, and those of the types the library ranks
// before mobile) are read from the library at run time and compiled once
// into a table of digit steps, so that a candidate costs eleven lookups
// instead of a run of the library's regular expressions. A number is
// listed where the library would call it valid and of type MOBILE or
// FIXED_LINE_OR_MOBILE.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class MobileRanges
{
public:
    // The patterns as the library module hands them (one a line: a role,
    // "general", "mobile" or "ahead", a tab, the possible lengths joined by
    // commas, a tab, the pattern). An empty result, with `error` set, for a
    // text it cannot read or a pattern it cannot compile.
    static MobileRanges compile(const QByteArray &patterns, QString *error = nullptr);

    // Whether the module that reads the library's ranges is installed
    // (looked for, not loaded: cheap enough for start-up).
    static bool available();
    // The library's ranges, read from the module holding it on the first
    // call (any thread; the others wait for it); null where the build has
    // no library, its module is missing or its data cannot be read.
    static const MobileRanges *shared();
    // Why shared() is null, for a message; empty when it is not.
    static QString sharedError();

    bool isEmpty() const { return m_next.empty(); }

    // Whether the 11 digit values at `digits` (0 to 9 each) are a mobile
    // number.
    bool isMobile(const std::uint8_t *digits) const { return startsMobile(digits, Length); }
    // Whether some mobile number begins with the `count` digit values at
    // `digits` (count at most Length; with Length, whether they are one).
    bool startsMobile(const std::uint8_t *digits, int count) const
    {
        if (m_next.empty())
            return false;
        std::int32_t node = Start;
        int i = 0;
        if (count >= FrontLength) {
            // The first digits at one look: a candidate's first steps are
            // the ones that cost, each waiting for the one before.
            int front = 0;
            for (; i < FrontLength; ++i)
                front = front * 10 + digits[i];
            node = m_front[std::size_t(front)];
        }
        for (;; ++i) {
            if (node < 0)
                return false;
            if (m_anyFollows[std::size_t(node)] || i == count)
                return i == count ? (count < Length || m_accepting[std::size_t(node)]) : true;
            node = m_next[std::size_t(node) * 10 + digits[i]];
        }
    }
    // The same for 11 ASCII digits.
    bool isMobile(const char *number) const;

    // One digit at a time, from Start: the node after `digit`, or -1 where
    // no mobile number begins with the digits so far.
    static constexpr std::int32_t Start = 0;
    std::int32_t next(std::int32_t node, int digit) const
    {
        return m_next.empty() ? -1 : m_next[std::size_t(node) * 10 + std::size_t(digit)];
    }

    static constexpr int Length = 11;
    static constexpr int FrontLength = 4;

private:
    // Node 0 is the start; each node stands at one depth, and its ten
    // successors (by digit) are nodes one deeper, or -1 where no number
    // with those digits in front is a mobile one.
    std::vector<std::int32_t> m_next;
    std::vector<bool> m_accepting;
    // By node: every way on from it to the number's end is a mobile number.
    std::vector<std::uint8_t> m_anyFollows;
    // The node after the first FrontLength digits, by their value; -1 where none.
    std::vector<std::int32_t> m_front;
};
