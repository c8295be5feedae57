// The number scan over the lines of one page: which numbers are listed, in
// which order, and what is remembered.
#include "base/AnsiText.h"
#include "files/TextLines.h"
#include "search/NumberScan.h"

#include <QSet>
#include <QTest>

#include <random>

using Lines = QList<QByteArray>;

namespace {

// The wide characters must not add digits of their own. In GBK the second byte of a pair starts at
// 0x40, above '9', so a label such as the one for "phone" cannot lengthen or start a run.
QByteArray gbk(QStringView text)
{
    return Ansi::fromUnicode(text);
}

QByteArray repeated(char c, int count)
{
    return QByteArray(count, c);
}

// The argument order is the order of the steps within a pass. An empty string keeps its place in
// the array but never matches, which is how rows test with fewer than six prefixes.
MobilePrefixArray prefixes(const char *a, const char *b, const char *c, const char *d, const char *e,
                           const char *f)
{
    return {QByteArray(a), QByteArray(b), QByteArray(c), QByteArray(d), QByteArray(e), QByteArray(f)};
}

// The rule word for word, on copies of the work line: the yardstick for the
// scan, which gets the same answers without copying or searching again.
Lines referenceCandidates(const Lines &lines, const MobilePrefixArray &prefixArray)
{
    Lines candidates;
    // Each line starts with a fresh copy, so neither the window nor the jumps of one line reach
    // the next.
    for (const QByteArray &line : lines) {
        QByteArray work = line;
        // Three passes over six prefixes give at most 18 steps a line. Each step searches only
        // what the earlier ones left: in "15800000002, 13900000001" the step for 13 takes the
        // second number and drops everything before it, so the step for 15 finds nothing.
        for (int pass = 0; pass < 3; ++pass) {
            for (const QByteArray &prefix : prefixArray) {
                // indexOf() finds an empty array at position 0. Without the test for it, an empty
                // prefix would match every time, cut the line to 255 bytes and strip its leading
                // digits.
                const qsizetype at = prefix.isEmpty() ? -1 : work.indexOf(prefix);
                if (at < 0)
                    continue;
                // The first match fixes the window. From then on work holds at most 255 bytes and
                // only gets shorter, so nothing past that window can be found by a later step.
                // Before a match the line is searched at its full length.
                work = work.mid(at, 255);
                qsizetype run = 0;
                // A prefix that is not a digit gives a run of zero. The candidate is then empty,
                // but work has already moved up to the match, so the jump still counts.
                while (run < work.size() && work[run] >= '0' && work[run] <= '9')
                    ++run;
                const QByteArray candidate = work.left(run);
                // The whole run goes, also when it is too long to be a number. A prefix further
                // inside a 12-digit run therefore gets no second chance.
                work = work.mid(run, 255);
                // The length is measured after the window has cut the run, so 12 digits of which
                // the last lies outside the window count as 11 and are taken.
                if (candidate.size() == 11)
                    candidates.append(candidate);
            }
        }
    }
    return candidates;
}

// Lines thick with what trips a scan: prefix digits, near-numbers, runs of
// 10 to 12 digits, GBK text, long stretches that cross the window.
Lines randomLines(std::mt19937 &rng, int count)
{
    // The last piece is a byte above 0x7F followed by the digit '1'. It puts a digit right after a
    // byte that is negative where char is signed, which a comparison by range has to reject.
    const QByteArray pieces[] = {"13", "15", "18", "14", "16", "17", "1", "3", "8", "0", "9", "2013-05-01",
                                 "139", "1390000000", "13900000001", "158000000029", "15813000002", "+86 ",
                                 " ", ",", "x", "tel:", gbk(u"电话："), gbk(u"联系我们"), "\x80\x31"};
    Lines lines;
    for (int i = 0; i < count; ++i) {
        QByteArray line;
        // About one line in four aims for up to 699 bytes, well past the 255-byte window; the
        // others stay near 80. Whole pieces are appended, so a line may end up longer than its
        // aim, and an aim of 0 gives an empty line.
        const int length = int(rng() % 4) == 0 ? int(rng() % 700) : int(rng() % 80);
        while (line.size() < length) {
            const auto &piece = pieces[rng() % std::size(pieces)];
            line += piece;
            if (rng() % 2 == 0) {
                // 0 to 10 more digits: a prefix piece and 9 of them make a number.
                for (int digits = int(rng() % 11); digits > 0; --digits)
                    line += char('0' + rng() % 10);
            }
            if (rng() % 50 == 0)
                line += QByteArray(int(rng() % 300), 'a');
        }
        lines.append(line);
    }
    return lines;
}

// The name goes into the row names and the fatal message, so a failure tells which path it
// happened on. The return after the switch serves values that match no enumerator.
const char *pathName(ScanPath path)
{
    switch (path) {
    case ScanPath::Plain:
        return "plain";
    case ScanPath::Sse2:
        return "SSE2";
    case ScanPath::Avx2:
        return "AVX2";
    }
    return "?";
}

// Scans from here to the end of the scope on `path`, then on the best one again.
class ScanPathForTest
{
public:
    // m_before is initialised before the body runs, so it holds the path in force before the
    // change. The path is read back after setting it: a path that did not take effect stops the
    // program, where otherwise the test would pass on another path than its row names.
    explicit ScanPathForTest(int path) : m_before(scanPath())
    {
        setScanPath(ScanPath(path));
        if (scanPath() != ScanPath(path))
            qFatal("the scan cannot be made to run on %s", pathName(ScanPath(path)));
    }
    // A failing QCOMPARE returns from the test function at once. Restoring in the destructor makes
    // sure the next test still starts on the former path.
    ~ScanPathForTest() { setScanPath(m_before); }

private:
    ScanPath m_before;
};

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data first to
// fill the rows of its namesake. Only the tests with a "path" column choose a path for each row;
// scan(), wholeText() and the memory tests run on the one in force.
class TestNumberScan : public QObject
{
    Q_OBJECT

private slots:
    void standardPrefixesInScanOrder();
    void everyPathOfThisProcessorCanBeChosen();
    void scan_data();
    void scan();
    void numberIsRememberedBeforeItIsListed();
    void memoryCarriesAcrossCalls();
    void wholeText_data();
    void wholeText();
    void wholeTextAcrossBlockEdges_data();
    void wholeTextAcrossBlockEdges();
    void agreesWithTheRuleOnRandomLines_data();
    void agreesWithTheRuleOnRandomLines();
};

void TestNumberScan::standardPrefixesInScanOrder()
{
    QCOMPARE(standardMobilePrefixes(), prefixes("13", "15", "18", "14", "16", "17"));
}

// The tests below run each vector path there is; the best is the default.
void TestNumberScan::everyPathOfThisProcessorCanBeChosen()
{
    // The list has to run from the plain path to the best one: its first entry is compared with
    // Plain, its last with the path in force before anything was set.
    const QList<ScanPath> paths = availableScanPaths();
    QCOMPARE(paths.first(), ScanPath::Plain);
    QCOMPARE(scanPath(), paths.last());
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // SSE2 belongs to every x86-64 processor, so it must be listed there. AVX2 does not, so the
    // list is held against what the compiler's builtin reports for the running processor, in both
    // directions.
    QVERIFY(paths.contains(ScanPath::Sse2));
    QCOMPARE(paths.contains(ScanPath::Avx2), bool(__builtin_cpu_supports("avx2")));
#endif
    for (const ScanPath path : paths) {
        // The guard dies at the end of each turn, so every path is set from the initial one. The
        // comparison after the loop shows that the last restore worked too.
        ScanPathForTest chosen{int(path)};
        QCOMPARE(scanPath(), path);
    }
    QCOMPARE(scanPath(), paths.last());
}

void TestNumberScan::scan_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<MobilePrefixArray>("prefixArray");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<Lines>("seenBefore");
    // These are the numbers handed to the callback, in order. When remembering, they are also what
    // the memory must have gained, so one column serves both checks.
    QTest::addColumn<Lines>("listed");

    const MobilePrefixArray standard = standardMobilePrefixes();
    // The empty list stands for "nothing seen before" and for "nothing listed", depending on its
    // column.
    const Lines none;

    QTest::newRow("number after Chinese label")
        << Lines{gbk(u"联系电话：13900000001")} << standard << true << none << Lines{"13900000001"};
    QTest::newRow("country code in front") << Lines{"tel:8613900000001"} << standard << true << none
                                           << Lines{"13900000001"};
    // The "13" stands at byte 2, and from there exactly 11 digits follow. Counted from the first
    // digit the run would be 13 long and be dropped.
    QTest::newRow("run starts at the match, not at the first digit")
        << Lines{"1013900000001"} << standard << true << none << Lines{"13900000001"};
    QTest::newRow("letters after the number") << Lines{"13900000001abc"} << standard << true << none
                                               << Lines{"13900000001"};
    // In pass 1 the step for 13 removes the 12 digits and no other prefix is left to match. The
    // step for 13 in pass 2 then starts at the second number.
    QTest::newRow("12-digit run dropped, next number found in pass 2")
        << Lines{"139000000012 13900000001"} << standard << true << none << Lines{"13900000001"};
    QTest::newRow("three prefixes in prefix order, all in pass 1")
        << Lines{"13900000001 15800000002 18600000003"} << standard << true << none
        << Lines{"13900000001", "15800000002", "18600000003"};
    // After the first number the step for 15 comes before the one for 18. It cuts the line at
    // "158", so the 186 number is gone when 18 is searched.
    QTest::newRow("step for 15 jumps past an 18 number")
        << Lines{"13900000001 18600000003 15800000002"} << standard << true << none
        << Lines{"13900000001", "15800000002"};
    QTest::newRow("step for 13 jumps past an earlier 15 number")
        << Lines{"15800000002, 13900000001"} << standard << true << none << Lines{"13900000001"};
    // The "13" of the year gives a run of two digits, which is dropped. The rest, "-05-01
    // 15800000002", still holds the number for the next step.
    QTest::newRow("year before the number") << Lines{"2013-05-01 15800000002"} << standard << true << none
                                            << Lines{"15800000002"};
    // Here the step for 13 runs first and jumps to the year, leaving the 158 number behind it
    // before 15 is ever searched.
    QTest::newRow("year after the number hides it")
        << Lines{"15800000002 2013-05-01"} << standard << true << none << none;
    // The step for 13 starts at byte 3 and takes "13000002", eight digits. That is no number, and
    // the "15" in front of it is gone.
    QTest::newRow("13 inside a 15 number spoils it") << Lines{"15813000002"} << standard << true << none
                                                     << none;
    QTest::newRow("15 at the end of an 18 number spoils it")
        << Lines{"18600000015"} << standard << true << none << none;
    QTest::newRow("same prefix at most three times a line")
        << Lines{"13900000001 13900000002 13900000003 13900000004"} << standard << true << none
        << Lines{"13900000001", "13900000002", "13900000003"};
    QTest::newRow("dashes split the run") << Lines{"139-0000-0001"} << standard << true << none << none;
    QTest::newRow("full-width digits are not digits")
        << Lines{gbk(u"１３９００００００００１")} << standard << true << none << none;
    QTest::newRow("number beyond the window of the first match")
        << Lines{"13" + repeated('x', 260) + " 15800000002"} << standard << true << none << none;
    QTest::newRow("no match, no window") << Lines{repeated('x', 300) + " 15800000002"} << standard << true
                                         << none << Lines{"15800000002"};
    QTest::newRow("repeat in a line listed once while remembering")
        << Lines{"13900000001 13900000001"} << standard << true << none << Lines{"13900000001"};
    QTest::newRow("repeat listed twice without remembering")
        << Lines{"13900000001 13900000001"} << standard << false << none
        << Lines{"13900000001", "13900000001"};
    // The memory stays as it was without remembering, so a repeat cannot be recognised even though
    // the memory is not empty.
    QTest::newRow("repeat listed twice without remembering, other numbers remembered")
        << Lines{"13900000001 13900000001"} << standard << false << Lines{"15800000002"}
        << Lines{"13900000001", "13900000001"};
    QTest::newRow("remembered number suppressed even without remembering")
        << Lines{"13900000001"} << standard << false << Lines{"13900000001"} << none;
    // A known number is withheld only after its step has jumped: the step for 13 has passed the
    // 158 number by then, so nothing is listed.
    QTest::newRow("remembered number suppressed while remembering")
        << Lines{"15800000002 x 13900000001"} << standard << true << Lines{"13900000001"} << none;
    QTest::newRow("no lines") << none << standard << true << none << none;
    QTest::newRow("empty line") << Lines{QByteArray()} << standard << true << none << none;

    // The window is 255 bytes from the match: here the "13" at byte 0 opens
    // it and the number's last digit is byte 254, the last one inside.
    QTest::newRow("number ends on the window's last byte")
        << Lines{"13" + repeated('x', 242) + "15800000002"} << standard << true << none
        << Lines{"15800000002"};
    // One more 'x' than in the row above: the digits now fill bytes 245 to 255, and byte 255 is
    // outside. Ten digits remain, which is no number.
    QTest::newRow("window cuts the number's last digit")
        << Lines{"13" + repeated('x', 243) + "15800000002"} << standard << true << none << none;
    QTest::newRow("window cuts a 12-digit run to 11")
        << Lines{"13" + repeated('x', 242) + "158000000029"} << standard << true << none
        << Lines{"15800000002"};
    // All 19 numbers fit in 227 bytes, so the window plays no part. The steps run out after 3 x 6,
    // and the nineteenth number is left.
    QTest::newRow("18 candidates at most")
        << Lines{"13000000001 15000000001 18000000001 14000000001 16000000001 17000000001 "
                 "13000000002 15000000002 18000000002 14000000002 16000000002 17000000002 "
                 "13000000003 15000000003 18000000003 14000000003 16000000003 17000000003 "
                 "13000000004"}
        << standard << true << none
        << Lines{"13000000001", "15000000001", "18000000001", "14000000001", "16000000001", "17000000001",
                 "13000000002", "15000000002", "18000000002", "14000000002", "16000000002", "17000000002",
                 "13000000003", "15000000003", "18000000003", "14000000003", "16000000003", "17000000003"};
    QTest::newRow("window does not carry to the next line")
        << Lines{"13" + repeated('x', 260), "15800000002"} << standard << true << none << Lines{"15800000002"};
    QTest::newRow("jump does not carry to the next line")
        << Lines{"15800000002 2013", "15800000003"} << standard << true << none << Lines{"15800000003"};
    QTest::newRow("prefix absent from one line, present in the next")
        << Lines{"13900000001", "15800000002"} << standard << true << none
        << Lines{"13900000001", "15800000002"};
    QTest::newRow("repeat across lines listed once")
        << Lines{"13900000001", "a 13900000001"} << standard << true << none << Lines{"13900000001"};
    // Every byte of the long run is the first digit of a prefix, but no pair in the line is one:
    // only 11, 19, 91, 12 and 21 occur.
    QTest::newRow("line of ones without a prefix")
        << Lines{QByteArray(5000, '1') + " 1919191912 121"} << standard << true << none << none;
    QTest::newRow("prefix at the very end of the line")
        << Lines{"13900000001 13"} << standard << true << none << Lines{"13900000001"};
    QTest::newRow("empty prefixes never match")
        << Lines{"15800000002 13900000001 18600000003 14700000004"} << prefixes("13", "", "18", "", "", "")
        << true << none << Lines{"13900000001", "18600000003"};
    QTest::newRow("all prefixes empty") << Lines{"13900000001"} << prefixes("", "", "", "", "", "") << true
                                        << none << none;
    QTest::newRow("prefix order decides the jumps")
        << Lines{"15800000002 13900000001"} << prefixes("15", "13", "18", "14", "16", "17") << true << none
        << Lines{"15800000002", "13900000001"};
    // Each place in the array is a step of its own, so 13 is searched twice a pass and up to six
    // times a line. All four numbers are found, where a single 13 stops at three.
    QTest::newRow("same prefix twice in the array")
        << Lines{"13900000001 13900000002 13900000003 13900000004"} << prefixes("13", "13", "", "", "", "")
        << true << none << Lines{"13900000001", "13900000002", "13900000003", "13900000004"};
    QTest::newRow("three-digit prefix") << Lines{"13800000001 13900000002"} << prefixes("139", "", "", "", "", "")
                                        << true << none << Lines{"13900000002"};
    QTest::newRow("prefix as long as the line") << Lines{"13900000001"}
                                                << prefixes("13900000001", "", "", "", "", "") << true << none
                                                << Lines{"13900000001"};
    // A prefix that is not a digit collects no run but still jumps.
    QTest::newRow("non-digit prefix jumps without a candidate")
        << Lines{"13900000001 x 13900000002"} << prefixes("x", "13", "", "", "", "") << true << none
        << Lines{"13900000002"};
}

void TestNumberScan::scan()
{
    QFETCH(Lines, lines);
    QFETCH(MobilePrefixArray, prefixArray);
    QFETCH(bool, remember);
    QFETCH(Lines, seenBefore);
    QFETCH(Lines, listed);

    NumberMemory seen;
    for (const QByteArray &number : seenBefore)
        seen.append(number);

    Lines actual;
    scanPageLines(lines, prefixArray, seen, remember, [&](const QByteArray &number) { actual.append(number); });

    QCOMPARE(actual, listed);
    // New numbers go behind those remembered before, in the order listed. Without remembering, the
    // scan must leave the memory exactly as it was.
    QCOMPARE(seen.toList(), remember ? seenBefore + listed : seenBefore);

    // In two halves, as a page read aside is scanned: the same numbers listed
    // and remembered.
    NumberMemory seenInHalves;
    for (const QByteArray &number : seenBefore)
        seenInHalves.append(number);
    Lines inHalves;
    // The candidates can be collected without the memory because a known number jumps just like a
    // new one. The memory only decides afterwards which of them are listed.
    admitCandidates(scanPageCandidates(lines, prefixArray), seenInHalves, remember,
                    [&](const QByteArray &number) { inHalves.append(number); });
    QCOMPARE(inHalves, listed);
    QCOMPARE(seenInHalves.toList(), seen.toList());
}

void TestNumberScan::numberIsRememberedBeforeItIsListed()
{
    NumberMemory seen;
    QList<bool> knownWhenListed;
    // The callback asks the memory while the scan is still running. Both answers must be true, so
    // admitting a number has to be finished before the callback gets it.
    scanPageLines({"13900000001 15800000002"}, standardMobilePrefixes(), seen, true,
                  [&](const QByteArray &number) { knownWhenListed.append(seen.contains(number)); });
    QCOMPARE(knownWhenListed, (QList<bool>{true, true}));
}

void TestNumberScan::memoryCarriesAcrossCalls()
{
    NumberMemory seen;
    Lines first, second;
    scanPageLines({"13900000001"}, standardMobilePrefixes(), seen, true,
                  [&](const QByteArray &number) { first.append(number); });
    // The step for 13 passes the 158 number and then meets one known from the first call. Only the
    // 186 number is new, and the memory ends with two entries.
    scanPageLines({"15800000002 x 13900000001 18600000003"}, standardMobilePrefixes(), seen, true,
                  [&](const QByteArray &number) { second.append(number); });
    QCOMPARE(first, Lines{"13900000001"});
    QCOMPARE(second, Lines{"18600000003"});
    QCOMPARE(seen.toList(), (Lines{"13900000001", "18600000003"}));
}

// The whole-text flavour where its lines and the text end: texts shorter
// than a vector, so the byte-by-byte searches decide.
void TestNumberScan::wholeText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<MobilePrefixArray>("prefixArray");
    QTest::addColumn<Lines>("listed");

    const MobilePrefixArray standard = standardMobilePrefixes();
    QTest::newRow("lines cut at CR, LF and CR LF")
        << QByteArray("13900000001\r15800000002\n13700000007\r\n") << standard
        << Lines{"13900000001", "15800000002", "13700000007"};
    // The literal is in two parts because "\0" followed directly by "13" would be read as the
    // single octal escape \013. The length is given since the constructor would otherwise stop at
    // the NUL: 1 + 1 + 11 bytes.
    QTest::newRow("NUL before the first prefix ends the text") << QByteArray("x\0" "13800000000", 13) << standard
                                                              << Lines{};
    QTest::newRow("NUL after a prefix ends its line and the text") << QByteArray("13\0" "13800000000", 14)
                                                                   << standard << Lines{};
    QTest::newRow("three-digit prefix on a second line")
        << QByteArray("13800000001\n13900000002") << prefixes("139", "", "", "", "", "")
        << Lines{"13900000002"};
}

void TestNumberScan::wholeText()
{
    QFETCH(QByteArray, text);
    QFETCH(MobilePrefixArray, prefixArray);
    QFETCH(Lines, listed);
    NumberMemory seen;
    Lines actual;
    // The memory is empty and nothing is remembered, so every candidate is listed, repeats too.
    // The callback copies the bytes out of the view, so the list does not depend on how long the
    // view stays valid.
    scanTextNumbers(text, prefixArray, seen, false,
                    [&](QByteArrayView number) { actual.append(number.toByteArray()); });
    QCOMPARE(actual, listed);
}

// The text is read 64 bytes at a time, in batches of 4096: prefixes,
// breaks, NULs and the text's end on either side of those edges.
void TestNumberScan::wholeTextAcrossBlockEdges_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("listedCount");
    QTest::addColumn<int>("path");
    struct Row
    {
        const char *name;
        QByteArray text;
        int listedCount;
    };
    QList<Row> rows;
    const auto addRow = [&rows](const char *name, const QByteArray &text, int listedCount) {
        rows.append({name, text, listedCount});
    };

    const QByteArray number = "13900000001";
    const QByteArray other = "15800000002";
    const auto x = [](int count) { return repeated('x', count); };
    // The '1' is byte 63, the last of the first block, and the '3' is byte 64.
    addRow("prefix cut by a block edge", x(63) + number, 1);
    addRow("prefix cut by a batch edge", x(4095) + number + "\r\n", 1);
    addRow("number ends at a block edge, text goes on", x(53) + number + x(100), 1);
    addRow("break at a block's last byte ends the line in hand", x(52) + number + "\n" + other + "\n", 2);
    addRow("break at a block's first byte", x(53) + number + "\r\n" + other, 2);
    addRow("line in hand runs over a batch edge to its break", x(4000) + number + x(200) + "\r\n" + other, 2);
    addRow("second number of a line in the next batch", x(4070) + number + " " + other, 2);
    addRow("NUL at a block's last byte", x(52) + number + QByteArray(1, '\0') + other, 1);
    // 4085 + 11 puts the NUL at byte 4096. The line in hand must still be finished with its
    // number, and nothing after the NUL may be listed.
    addRow("NUL at a batch's first byte", x(4085) + number + QByteArray(1, '\0') + other, 1);
    addRow("NUL in the second batch, a line in hand", x(5000) + number + " " + QByteArray(1, '\0') + other, 1);
    addRow("text ends at a block edge", x(53) + number, 1);
    addRow("text ends one byte into a block", x(54) + number, 1);
    addRow("text ends at a batch edge", x(4085) + number, 1);
    addRow("text ends in the first byte of a prefix", x(4095) + "1", 0);
    addRow("text ends after a block of nothing but breaks", number + QByteArray(4200, '\n'), 1);
    // The "13" at byte 3990 opens a window up to byte 4244. The number takes bytes 4193 to 4203,
    // so it is inside; in the next row it starts at 4253 and is out.
    addRow("window from a prefix reaches over a batch edge", x(3990) + "13" + x(200) + " " + other, 1);
    addRow("window from a prefix ends before a number in the next batch", x(3990) + "13" + x(260) + " " + other, 0);
    addRow("run of digits over a block edge is too long", x(60) + number + "2", 0);
    // The steps keep a line's prefixes as bits of one word up to 64.
    addRow("a line of exactly 64 prefixes", QByteArray("13").repeated(63) + " " + number, 1);
    // The 64 pairs are one run of 128 digits, which the first step for 13 drops whole. The number,
    // with the 65th prefix, is found in pass 2.
    addRow("a line of 65 prefixes", QByteArray("13").repeated(64) + " " + number, 1);

    // Where a vector of 16 or 32 bytes ends, and lines whose prefixes all
    // stand in one run of digits, which are decided without the steps.
    addRow("number over a 16-byte edge", x(5) + number, 1);
    addRow("number over a 32-byte edge", x(25) + number + "\r\n" + x(20) + other, 2);
    addRow("text ends inside a number", x(60) + "1390000", 0);
    addRow("text ends inside a number over a 16-byte edge", x(9) + number.left(10), 0);
    addRow("an earlier step's prefix inside a number, over a block edge", x(60) + "15813000002", 0);
    // The "13" is at byte 64, three digits into a run of 14. Counted from there the run is 11 long
    // and makes a number.
    addRow("11 digits from a prefix inside a longer run", x(61) + "15813900000001", 1);
    // The step for 13 takes all 15 digits and drops them. The 158 number inside is whole, but it
    // is gone before the step for 15.
    addRow("11 digits from a later step's prefix inside a run", x(30) + "1300" + other, 0);
    addRow("a run longer than the window", x(40) + "13" + QByteArray(300, '0') + " " + other, 0);
    addRow("one run, then a prefix in the next line", x(50) + "15813000002\n" + number, 1);
    addRow("the window ends after the eleventh digit of a longer run", x(30) + "13" + x(242) + "158000000021", 1);
    // The first number opens the window at byte 0, so it ends with byte 254: the '1' of the last
    // "15" is inside, its '5' is not. If the pair were taken for a match in pass 2, that step
    // would jump past the 189 number, which the step for 18 must still find. The line holds 78
    // prefixes.
    addRow("a prefix cut by the window's end, among more than 64 prefixes",
           "15912345678 18 " + QByteArray("16 ").repeated(44) + "   18912345678 " + QByteArray("16 ").repeated(30)
               + "  150000000000 ",
           2);

    for (const ScanPath path : availableScanPaths()) {
        for (const Row &row : rows)
            QTest::addRow("%s, %s", row.name, pathName(path)) << row.text << row.listedCount << int(path);
    }
}

void TestNumberScan::wholeTextAcrossBlockEdges()
{
    QFETCH(QByteArray, text);
    QFETCH(int, listedCount);
    QFETCH(int, path);
    ScanPathForTest chosen(path);
    Lines readerLines;
    forEachTextLine(text, [&](qsizetype from, qsizetype length) { readerLines.append(text.mid(from, length)); });
    const Lines expected = referenceCandidates(readerLines, standardMobilePrefixes());
    // The count written in the row is checked against the rule, not the scan. A failure here means
    // the row's text is wrong, and a failure further down means the scan is.
    QCOMPARE(expected.size(), listedCount); // the row holds what it means to

    NumberMemory seen;
    Lines actual;
    scanTextNumbers(text, standardMobilePrefixes(), seen, false,
                    [&](QByteArrayView number) { actual.append(number.toByteArray()); });
    QCOMPARE(actual, expected);
}

void TestNumberScan::agreesWithTheRuleOnRandomLines_data()
{
    QTest::addColumn<MobilePrefixArray>("prefixArray");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<int>("path");
    const struct
    {
        const char *name;
        MobilePrefixArray prefixArray;
        bool remember;
    } rows[] = {
        {"standard order, remembering", standardMobilePrefixes(), true},
        {"standard order, not remembering", standardMobilePrefixes(), false},
        {"other order", prefixes("17", "16", "14", "18", "15", "13"), true},
        {"some prefixes empty", prefixes("", "15", "", "13", "", "18"), false},
        {"same prefix twice", prefixes("13", "15", "13", "18", "15", "14"), false},
        {"prefixes with other first digits", prefixes("13", "86", "15", "01", "18", "00"), false},
        {"a one-byte prefix", prefixes("13", "1", "15", "18", "14", "16"), false},
        {"a three-byte prefix", prefixes("139", "15", "18", "14", "16", "17"), false},
        {"a prefix of non-digits", prefixes("13", "15", "x", "14", "16", "17"), false},
    };
    for (const ScanPath path : availableScanPaths()) {
        for (const auto &row : rows)
            QTest::addRow("%s, %s", row.name, pathName(path)) << row.prefixArray << row.remember << int(path);
    }
}

void TestNumberScan::agreesWithTheRuleOnRandomLines()
{
    QFETCH(MobilePrefixArray, prefixArray);
    QFETCH(bool, remember);
    QFETCH(int, path);
    ScanPathForTest chosen(path);

    // The fixed seed gives the same lines for every row and run, since the standard fixes the
    // output of mt19937. Any draw added or moved in randomLines() changes all lines after it.
    std::mt19937 rng(20130501);
    const Lines lines = randomLines(rng, 4000);
    const Lines candidates = referenceCandidates(lines, prefixArray);
    QVERIFY2(candidates.size() > 300, QByteArray::number(candidates.size())); // the lines do exercise the scan
    QCOMPARE(scanPageCandidates(lines, prefixArray), candidates);

    // What the rule lists from those candidates, given the memory.
    Lines expectedListed, expectedSeen;
    QSet<QByteArray> known;
    // The memory starts empty here, so without remembering nothing is ever known and every
    // candidate is expected, repeats included.
    for (const QByteArray &candidate : candidates) {
        if (remember && known.contains(candidate))
            continue;
        if (remember) {
            known.insert(candidate);
            expectedSeen.append(candidate);
        }
        expectedListed.append(candidate);
    }

    NumberMemory seen;
    Lines listed;
    scanPageLines(lines, prefixArray, seen, remember, [&](const QByteArray &number) { listed.append(number); });
    QCOMPARE(listed, expectedListed);
    QCOMPARE(seen.toList(), expectedSeen);

    NumberMemory seenInHalves;
    Lines listedInHalves;
    // The candidates come from the rule rather than from the scan, so this checks the admitting
    // half alone.
    admitCandidates(candidates, seenInHalves, remember, [&](const QByteArray &number) { listedInHalves.append(number); });
    QCOMPARE(listedInHalves, expectedListed);
    QCOMPARE(seenInHalves.toList(), expectedSeen);

    // The view flavour lists the same, page after page.
    NumberMemory seenByViews;
    Lines listedByViews;
    // Forty calls of 100 lines share one memory. As windows and jumps end with their line, cutting
    // the lines into pages must not change what is listed.
    for (qsizetype from = 0; from < lines.size(); from += 100)
        scanPageNumbers(lines.mid(from, 100), prefixArray, seenByViews, remember,
                        [&](QByteArrayView number) { listedByViews.append(number.toByteArray()); });
    QCOMPARE(listedByViews, expectedListed);

    // The whole-text flavour, on the lines joined by every kind of break and
    // cut short by a NUL, against the same text cut by the line reader.
    const char *const breaks[] = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\r"};
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + breaks[rng() % std::size(breaks)];
    for (const bool cutByNul : {false, true}) {
        QByteArray whole = text;
        // The NUL lands wherever two thirds of the length falls, perhaps inside a number. The
        // expected list is built from the lines the reader cuts out of the same text, so it allows
        // for that.
        if (cutByNul)
            whole.insert(whole.size() * 2 / 3, '\0');
        Lines readerLines;
        forEachTextLine(whole, [&](qsizetype from, qsizetype length) { readerLines.append(whole.mid(from, length)); });
        const Lines textCandidates = referenceCandidates(readerLines, prefixArray);
        // This keeps the comparison below from passing on two empty or nearly empty lists.
        QVERIFY(textCandidates.size() > 100);
        NumberMemory textSeen;
        Lines textListed;
        scanTextNumbers(whole, prefixArray, textSeen, false,
                        [&](QByteArrayView number) { textListed.append(number.toByteArray()); });
        QCOMPARE(textListed, textCandidates);
    }
}

// The tests need no window, so the main function sets up a QCoreApplication only. The moc file is
// included after it because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestNumberScan)
#include "tst_numberscan.moc"
