// The number scan over the lines of one page: which numbers are listed, in
// which order, and what is remembered.
#include "platform/AnsiText.h"
#include "search/NumberScan.h"

#include <QTest>

using Lines = QList<QByteArray>;

namespace {

QByteArray gbk(QStringView text)
{
    return Ansi::fromUnicode(text);
}

QByteArray repeated(char c, int count)
{
    return QByteArray(count, c);
}

MobilePrefixArray prefixes(const char *a, const char *b, const char *c, const char *d, const char *e,
                           const char *f)
{
    return {QByteArray(a), QByteArray(b), QByteArray(c), QByteArray(d), QByteArray(e), QByteArray(f)};
}

} // namespace

class TestNumberScan : public QObject
{
    Q_OBJECT

private slots:
    void standardPrefixesInScanOrder();
    void scan_data();
    void scan();
    void numberIsRememberedBeforeItIsListed();
    void memoryCarriesAcrossCalls();
};

void TestNumberScan::standardPrefixesInScanOrder()
{
    QCOMPARE(standardMobilePrefixes(), prefixes("13", "15", "18", "14", "16", "17"));
}

void TestNumberScan::scan_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<MobilePrefixArray>("prefixArray");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<Lines>("seenBefore");
    QTest::addColumn<Lines>("listed");

    const MobilePrefixArray standard = standardMobilePrefixes();
    const Lines none;

    QTest::newRow("number after Chinese label")
        << Lines{gbk(u"联系电话：13900000001")} << standard << true << none << Lines{"13900000001"};
    QTest::newRow("country code in front") << Lines{"tel:8613900000001"} << standard << true << none
                                           << Lines{"13900000001"};
    QTest::newRow("run starts at the match, not at the first digit")
        << Lines{"1013900000001"} << standard << true << none << Lines{"13900000001"};
    QTest::newRow("letters after the number") << Lines{"13900000001abc"} << standard << true << none
                                               << Lines{"13900000001"};
    QTest::newRow("12-digit run dropped, next number found in pass 2")
        << Lines{"139000000012 13900000001"} << standard << true << none << Lines{"13900000001"};
    QTest::newRow("three prefixes in prefix order, all in pass 1")
        << Lines{"13900000001 15800000002 18600000003"} << standard << true << none
        << Lines{"13900000001", "15800000002", "18600000003"};
    QTest::newRow("step for 15 jumps past an 18 number")
        << Lines{"13900000001 18600000003 15800000002"} << standard << true << none
        << Lines{"13900000001", "15800000002"};
    QTest::newRow("step for 13 jumps past an earlier 15 number")
        << Lines{"15800000002, 13900000001"} << standard << true << none << Lines{"13900000001"};
    QTest::newRow("year before the number") << Lines{"2013-05-01 15800000002"} << standard << true << none
                                            << Lines{"15800000002"};
    QTest::newRow("year after the number hides it")
        << Lines{"15800000002 2013-05-01"} << standard << true << none << none;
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
    QTest::newRow("remembered number suppressed even without remembering")
        << Lines{"13900000001"} << standard << false << Lines{"13900000001"} << none;
    QTest::newRow("remembered number suppressed while remembering")
        << Lines{"15800000002 x 13900000001"} << standard << true << Lines{"13900000001"} << none;
    QTest::newRow("no lines") << none << standard << true << none << none;
    QTest::newRow("empty line") << Lines{QByteArray()} << standard << true << none << none;

    // The window is 255 bytes from the match: here the "13" at byte 0 opens
    // it and the number's last digit is byte 254, the last one inside.
    QTest::newRow("number ends on the window's last byte")
        << Lines{"13" + repeated('x', 242) + "15800000002"} << standard << true << none
        << Lines{"15800000002"};
    QTest::newRow("window cuts the number's last digit")
        << Lines{"13" + repeated('x', 243) + "15800000002"} << standard << true << none << none;
    QTest::newRow("window cuts a 12-digit run to 11")
        << Lines{"13" + repeated('x', 242) + "158000000029"} << standard << true << none
        << Lines{"15800000002"};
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
    QTest::newRow("same prefix twice in the array")
        << Lines{"13900000001 13900000002 13900000003 13900000004"} << prefixes("13", "13", "", "", "", "")
        << true << none << Lines{"13900000001", "13900000002", "13900000003", "13900000004"};
    QTest::newRow("three-digit prefix") << Lines{"13800000001 13900000002"} << prefixes("139", "", "", "", "", "")
                                        << true << none << Lines{"13900000002"};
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
    QCOMPARE(seen.toList(), remember ? seenBefore + listed : seenBefore);
}

void TestNumberScan::numberIsRememberedBeforeItIsListed()
{
    NumberMemory seen;
    QList<bool> knownWhenListed;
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
    scanPageLines({"15800000002 x 13900000001 18600000003"}, standardMobilePrefixes(), seen, true,
                  [&](const QByteArray &number) { second.append(number); });
    QCOMPARE(first, Lines{"13900000001"});
    QCOMPARE(second, Lines{"18600000003"});
    QCOMPARE(seen.toList(), (Lines{"13900000001", "18600000003"}));
}

QTEST_GUILESS_MAIN(TestNumberScan)
#include "tst_numberscan.moc"
