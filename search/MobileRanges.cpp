#include "search/MobileRanges.h"

#include "search/NumberHome.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QList>

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

namespace {

constexpr std::uint16_t AllDigits = 0x3FF;

// The library's national number patterns use a small part of the regular
// expression language: digits, \d, classes, groups, alternation and the
// usual quantifiers. A pattern with anything else is refused rather than
// read wrongly.
struct Expression
{
    enum class Kind { Digits, Sequence, Choice };
    Kind kind = Kind::Digits;
    std::uint16_t digits = 0; // Kind::Digits: bit d for digit d
    std::vector<Expression> parts;
    int least = 1;
    int most = 1; // -1: no limit

    static Expression of(Kind kind)
    {
        Expression e;
        e.kind = kind;
        return e;
    }
};

class PatternReader
{
public:
    explicit PatternReader(std::string_view pattern) : m_text(pattern) {}

    bool read(Expression &out)
    {
        out = choice();
        return m_error.empty() && m_at == m_text.size();
    }
    std::string error() const
    {
        return m_error.empty() ? "unexpected text at " + std::to_string(m_at) : m_error;
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }
    void fail(const char *what)
    {
        if (m_error.empty())
            m_error = std::string(what) + " at " + std::to_string(m_at);
        m_at = m_text.size();
    }

    Expression choice()
    {
        Expression alternatives = Expression::of(Expression::Kind::Choice);
        alternatives.parts.push_back(sequence());
        while (peek() == '|') {
            ++m_at;
            alternatives.parts.push_back(sequence());
        }
        if (alternatives.parts.size() == 1)
            return std::move(alternatives.parts.front());
        return alternatives;
    }

    Expression sequence()
    {
        Expression items = Expression::of(Expression::Kind::Sequence);
        while (!atEnd() && peek() != '|' && peek() != ')') {
            Expression item = atom();
            quantifier(item);
            items.parts.push_back(std::move(item));
        }
        return items;
    }

    Expression atom()
    {
        const char c = m_text[m_at++];
        if (c >= '0' && c <= '9')
            return digits(std::uint16_t(1u << (c - '0')));
        if (c == '.')
            return digits(AllDigits); // a national number holds nothing but digits
        if (c == '\\') {
            if (peek() == 'd') {
                ++m_at;
                return digits(AllDigits);
            }
            fail("unknown escape");
            return {};
        }
        if (c == '[')
            return digitClass();
        if (c == '(') {
            if (m_text.substr(m_at, 2) == "?:")
                m_at += 2;
            else if (peek() == '?') {
                fail("unknown group");
                return {};
            }
            Expression inner = choice();
            if (peek() != ')') {
                fail("unclosed group");
                return {};
            }
            ++m_at;
            return inner;
        }
        fail("unknown character");
        return {};
    }

    Expression digitClass()
    {
        bool negated = false;
        if (peek() == '^') {
            negated = true;
            ++m_at;
        }
        std::uint16_t set = 0;
        while (!atEnd() && peek() != ']') {
            const char c = m_text[m_at++];
            if (c == '\\' && peek() == 'd') {
                ++m_at;
                set |= AllDigits;
            } else if (c >= '0' && c <= '9') {
                char last = c;
                if (peek() == '-' && m_at + 1 < m_text.size() && m_text[m_at + 1] != ']') {
                    last = m_text[m_at + 1];
                    m_at += 2;
                    if (last < c || last > '9') {
                        fail("bad range");
                        return {};
                    }
                }
                for (char d = c; d <= last; ++d)
                    set |= std::uint16_t(1u << (d - '0'));
            } else {
                fail("unknown class member");
                return {};
            }
        }
        if (peek() != ']') {
            fail("unclosed class");
            return {};
        }
        ++m_at;
        return digits(negated ? std::uint16_t(~set & AllDigits) : set);
    }

    void quantifier(Expression &item)
    {
        for (;;) {
            int least, most;
            const char c = peek();
            if (c == '?') {
                least = 0, most = 1;
                ++m_at;
            } else if (c == '*') {
                least = 0, most = -1;
                ++m_at;
            } else if (c == '+') {
                least = 1, most = -1;
                ++m_at;
            } else if (c == '{') {
                ++m_at;
                least = number();
                most = least;
                if (peek() == ',') {
                    ++m_at;
                    most = peek() == '}' ? -1 : number();
                }
                if (peek() != '}' || least < 0 || (most >= 0 && most < least)) {
                    fail("bad repetition");
                    return;
                }
                ++m_at;
            } else {
                return;
            }
            if (item.least != 1 || item.most != 1) {
                // A repetition of a repetition: wrap it so that each keeps its own.
                Expression inner = std::move(item);
                item = Expression::of(Expression::Kind::Sequence);
                item.parts.push_back(std::move(inner));
            }
            item.least = least;
            item.most = most;
        }
    }

    int number()
    {
        int value = -1;
        while (peek() >= '0' && peek() <= '9') {
            value = std::max(value, 0) * 10 + (peek() - '0');
            if (value > 1000) {
                fail("repetition too large");
                return -1;
            }
            ++m_at;
        }
        return value;
    }

    static Expression digits(std::uint16_t set)
    {
        Expression e = Expression::of(Expression::Kind::Digits);
        e.digits = set;
        return e;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::string m_error;
};

// A nondeterministic machine over digits, built from the expressions.
class Machine
{
public:
    struct State
    {
        std::vector<int> empty; // reached without reading
        std::uint16_t digits = 0;
        int next = -1; // reached by reading one of `digits`
    };
    struct Piece
    {
        int start, end;
    };

    int add()
    {
        m_states.push_back({});
        return int(m_states.size()) - 1;
    }

    Piece build(const Expression &e)
    {
        // A repetition with no limit never needs more copies than a number
        // has digits: each copy that reads something reads a digit.
        const int most = e.most < 0 ? std::max(e.least, MobileRanges::Length + 1) : e.most;
        const int start = add();
        int end = start;
        for (int i = 0; i < most; ++i) {
            const Piece copy = buildOnce(e);
            m_states[std::size_t(end)].empty.push_back(copy.start);
            if (i >= e.least)
                m_states[std::size_t(end)].empty.push_back(copy.end); // the optional copies may be skipped
            end = copy.end;
        }
        return {start, end};
    }

    const std::vector<State> &states() const { return m_states; }

    // The states reached from `set` without reading, `set` included; sorted.
    std::vector<int> closure(std::vector<int> set) const
    {
        std::vector<char> seen(m_states.size(), 0);
        std::vector<int> stack = set;
        for (int s : set)
            seen[std::size_t(s)] = 1;
        while (!stack.empty()) {
            const int s = stack.back();
            stack.pop_back();
            for (int t : m_states[std::size_t(s)].empty) {
                if (!seen[std::size_t(t)]) {
                    seen[std::size_t(t)] = 1;
                    set.push_back(t);
                    stack.push_back(t);
                }
            }
        }
        std::sort(set.begin(), set.end());
        return set;
    }

private:
    Piece buildOnce(const Expression &e)
    {
        switch (e.kind) {
        case Expression::Kind::Digits: {
            const int from = add();
            const int to = add();
            m_states[std::size_t(from)].digits = e.digits;
            m_states[std::size_t(from)].next = to;
            return {from, to};
        }
        case Expression::Kind::Sequence: {
            const int start = add();
            int end = start;
            for (const Expression &part : e.parts) {
                const Piece p = build(part);
                m_states[std::size_t(end)].empty.push_back(p.start);
                end = p.end;
            }
            return {start, end};
        }
        case Expression::Kind::Choice: {
            const int start = add();
            const int end = add();
            for (const Expression &part : e.parts) {
                const Piece p = build(part);
                m_states[std::size_t(start)].empty.push_back(p.start);
                m_states[std::size_t(p.end)].empty.push_back(end);
            }
            return {start, end};
        }
        }
        return {add(), add()};
    }

    std::vector<State> m_states;
};

enum class Role { General, Ahead, Mobile };

struct LoadedRanges
{
    MobileRanges ranges;
    QString error;
};

// The module that reads the ranges: beside the geocoder's, wherever that is
// found; empty where either is missing.
QString rangesModule()
{
    const QString geocoder = NumberHome::modulePath();
    if (!NumberHome::available() || geocoder.isEmpty())
        return {};
    const QFileInfo beside(QFileInfo(geocoder).dir().filePath(QStringLiteral("harvelo_mobileranges.")
                                                              + QFileInfo(geocoder).suffix()));
    return beside.exists() ? beside.filePath() : QString();
}

LoadedRanges loadShared()
{
    LoadedRanges loaded;
    const QString module = rangesModule();
    if (module.isEmpty()) {
        loaded.error = QStringLiteral("this build has no libphonenumber module");
        return loaded;
    }
    static QLibrary library;
    library.setFileName(module);
    using PatternsFunction = int (*)(char *text, int capacity);
    const auto patterns = reinterpret_cast<PatternsFunction>(library.resolve("harvelo_mobile_patterns"));
    if (!patterns) {
        loaded.error = QStringLiteral("the libphonenumber module has no mobile patterns: %1").arg(library.errorString());
        return loaded;
    }
    QByteArray text(64 * 1024, Qt::Uninitialized);
    int length = patterns(text.data(), int(text.size()));
    if (length > text.size()) {
        text.resize(length);
        length = patterns(text.data(), int(text.size()));
    }
    if (length < 0 || length > text.size()) {
        loaded.error = QStringLiteral("libphonenumber's metadata for CN cannot be read");
        return loaded;
    }
    text.truncate(length);
    loaded.ranges = MobileRanges::compile(text, &loaded.error);
    return loaded;
}

const LoadedRanges &sharedRanges()
{
    static const LoadedRanges loaded = loadShared();
    return loaded;
}

} // namespace

MobileRanges MobileRanges::compile(const QByteArray &patterns, QString *error)
{
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return MobileRanges();
    };
    Machine machine;
    struct Accepting
    {
        int state;
        Role role;
    };
    std::vector<Accepting> accepting;
    std::vector<int> starts;
    bool haveGeneral = false, haveMobile = false;
    for (const QByteArray &line : patterns.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3)
            return refuse(QStringLiteral("unreadable pattern line: %1").arg(QString::fromUtf8(line)));
        Role role;
        if (fields[0] == "general")
            role = Role::General;
        else if (fields[0] == "mobile")
            role = Role::Mobile;
        else if (fields[0] == "ahead")
            role = Role::Ahead;
        else
            return refuse(QStringLiteral("unknown pattern role: %1").arg(QString::fromUtf8(fields[0])));
        // The library tries a pattern only on numbers of one of its lengths.
        bool fits = fields[1].isEmpty();
        for (const QByteArray &length : fields[1].split(','))
            fits = fits || length.toInt() == Length;
        haveGeneral = haveGeneral || role == Role::General;
        haveMobile = haveMobile || role == Role::Mobile;
        if (!fits || fields[2].isEmpty())
            continue;
        Expression expression;
        PatternReader reader(std::string_view(fields[2].constData(), std::size_t(fields[2].size())));
        if (!reader.read(expression))
            return refuse(QStringLiteral("pattern not understood (%1): %2")
                              .arg(QString::fromStdString(reader.error()), QString::fromUtf8(fields[2])));
        const Machine::Piece piece = machine.build(expression);
        starts.push_back(piece.start);
        accepting.push_back({piece.end, role});
    }
    if (!haveGeneral || !haveMobile)
        return refuse(QStringLiteral("no general or no mobile pattern for CN"));

    // The machines run side by side, one digit at a time: each set of
    // states at each depth becomes one node.
    const auto verdict = [&accepting](const std::vector<int> &set) {
        bool general = false, mobile = false, ahead = false;
        for (const Accepting &a : accepting) {
            if (!std::binary_search(set.begin(), set.end(), a.state))
                continue;
            general |= a.role == Role::General;
            mobile |= a.role == Role::Mobile;
            ahead |= a.role == Role::Ahead;
        }
        return general && mobile && !ahead;
    };
    std::vector<std::vector<int>> sets{machine.closure(starts)};
    std::vector<int> depth{0};
    std::map<std::pair<int, std::vector<int>>, int> known;
    std::vector<std::array<std::int32_t, 10>> next;
    std::vector<char> accepts;
    known.emplace(std::make_pair(0, sets[0]), 0);
    const auto &states = machine.states();
    for (std::size_t node = 0; node < sets.size(); ++node) {
        std::array<std::int32_t, 10> successors;
        successors.fill(-1);
        accepts.push_back(depth[node] == Length && verdict(sets[node]));
        if (depth[node] < Length) {
            for (int digit = 0; digit < 10; ++digit) {
                std::vector<int> moved;
                for (int s : sets[node]) {
                    const Machine::State &state = states[std::size_t(s)];
                    if (state.digits & (1u << digit))
                        moved.push_back(state.next);
                }
                if (moved.empty())
                    continue;
                std::vector<int> reached = machine.closure(std::move(moved));
                const auto key = std::make_pair(depth[node] + 1, reached);
                auto found = known.find(key);
                if (found == known.end()) {
                    found = known.emplace(key, int(sets.size())).first;
                    sets.push_back(std::move(reached));
                    depth.push_back(depth[node] + 1);
                }
                successors[std::size_t(digit)] = found->second;
            }
        }
        next.push_back(successors);
        if (sets.size() > 1000000)
            return refuse(QStringLiteral("the patterns make too large a table"));
    }

    // Nodes from which no mobile number can be reached are cut, so that a
    // number in an unassigned range is refused at its first wrong digit.
    const std::size_t count = sets.size();
    std::vector<char> alive(count, 0);
    for (std::size_t i = count; i-- > 0;) { // successors always come later
        alive[i] = accepts[i];
        for (std::int32_t n : next[i])
            alive[i] = alive[i] || (n >= 0 && alive[std::size_t(n)]);
    }
    MobileRanges ranges;
    if (!alive[0])
        return refuse(QStringLiteral("the patterns hold no 11-digit mobile number"));
    std::vector<std::int32_t> renumbered(count, -1);
    std::int32_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (alive[i])
            renumbered[i] = kept++;
    }
    ranges.m_next.reserve(std::size_t(kept) * 10);
    for (std::size_t i = 0; i < count; ++i) {
        if (!alive[i])
            continue;
        for (std::int32_t n : next[i])
            ranges.m_next.push_back(n >= 0 ? renumbered[std::size_t(n)] : -1);
        ranges.m_accepting.push_back(accepts[i] != 0);
    }
    // Successors come later, so one walk back marks the nodes from which
    // any digits at all make a mobile number.
    ranges.m_anyFollows.assign(std::size_t(kept), 0);
    std::vector<int> nodeDepth(std::size_t(kept), 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (alive[i])
            nodeDepth[std::size_t(renumbered[i])] = depth[i];
    }
    for (std::int32_t n = kept; n-- > 0;) {
        if (nodeDepth[std::size_t(n)] == Length) {
            ranges.m_anyFollows[std::size_t(n)] = ranges.m_accepting[std::size_t(n)];
            continue;
        }
        bool all = true;
        for (int d = 0; d < 10 && all; ++d) {
            const std::int32_t to = ranges.m_next[std::size_t(n) * 10 + std::size_t(d)];
            all = to >= 0 && ranges.m_anyFollows[std::size_t(to)];
        }
        ranges.m_anyFollows[std::size_t(n)] = all;
    }
    int frontSize = 1;
    for (int i = 0; i < FrontLength; ++i)
        frontSize *= 10;
    ranges.m_front.assign(std::size_t(frontSize), -1);
    for (int front = 0; front < frontSize; ++front) {
        std::int32_t node = Start;
        for (int i = FrontLength - 1, divisor = frontSize / 10; i >= 0 && node >= 0; --i, divisor /= 10)
            node = ranges.m_next[std::size_t(node) * 10 + std::size_t(front / divisor % 10)];
        ranges.m_front[std::size_t(front)] = node;
    }
    if (error)
        error->clear();
    return ranges;
}

bool MobileRanges::available()
{
    static const bool found = !rangesModule().isEmpty();
    return found;
}

const MobileRanges *MobileRanges::shared()
{
    const LoadedRanges &loaded = sharedRanges();
    return loaded.ranges.isEmpty() ? nullptr : &loaded.ranges;
}

QString MobileRanges::sharedError()
{
    return sharedRanges().error;
}

bool MobileRanges::isMobile(const char *number) const
{
    std::uint8_t digits[Length];
    for (int i = 0; i < Length; ++i) {
        const unsigned d = unsigned(static_cast<unsigned char>(number[i])) - '0';
        if (d > 9)
            return false;
        digits[i] = std::uint8_t(d);
    }
    return isMobile(digits);
}
