// The complete number recognition: the forms it lists, the digits it
// never makes a number of, its ranges against the phone-number library's
// own verdict, and the same numbers from a whole text as from its lines.
#include "search/CompleteScan.h"
#include "search/MobileRanges.h"
#include "search/NumberHome.h"
#include "search/NumberScan.h"
#include "tests/support/CompleteNumberRows.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#if HARVELO_HAS_NUMBER_HOME
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#endif

namespace {
// Checks the recognition of mobile numbers at three entry points, single lines, whole texts and
// page candidates, and the MobileRanges table that decides which digits are mobile. The
// recognition tests share the table that initTestCase obtains, and small helpers collect what the
// scan reports through its callback, so that results compare as space-joined digits. The
// pattern-language tests instead compile tables of their own from short texts. Where
// libphonenumber is built in, the shared table is also held against the library's verdict.
QByteArray joined(const QList<QByteArray> &numbers)
{
    return numbers.join(' ');
}

QList<QByteArray> lineNumbers(const QByteArray &line, const MobileRanges &ranges)
{
    QList<QByteArray> found;
    // The callback receives only a view, so the digits are copied before the list outlives the
    // scan.
    findCompleteNumbers(line, ranges, [&found](QByteArrayView number) { found.append(number.toByteArray()); });
    return found;
}

// The memory of seen numbers is new on each call, so a repeat can be dropped only within one text,
// and only when remember is set.
QList<QByteArray> textNumbers(QByteArrayView text, const MobileRanges &ranges, bool remember)
{
    QList<QByteArray> found;
    NumberSet seen;
    completeTextNumbers(text, ranges, seen, remember,
                        [&found](QByteArrayView number) { found.append(number.toByteArray()); });
    return found;
}

// The ranges of a small made-up country, to see the compiler read each part
// of the pattern language on its own.
const char *const MadeUpGeneral = "general\t10,11\t\\d{10,11}\n";
} // namespace

class TestCompleteScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsEveryFormAndNothingElse_data();
    void listsEveryFormAndNothingElse();
    void aWholeTextListsWhatItsLinesList();
    void aWholeTextEndsAtItsFirstNul();
    void theMemoryListsANumberOnce();
    void pageCandidatesAreTheLinesNumbersInOrder();
    void rangesAreTheLibrarysForEveryPrefix();
    void compilesEachPartOfThePatternLanguage_data();
    void compilesEachPartOfThePatternLanguage();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();

private:
    // Borrowed from MobileRanges::shared() and not deleted here; the tests dereference it without
    // a check because initTestCase has already refused a null.
    const MobileRanges *m_ranges = nullptr;
};

void TestCompleteScan::initTestCase()
{
    // A skip or a failure in initTestCase keeps QTest from running the other tests, so none of
    // them meets a null m_ranges.
    if (!MobileRanges::available())
        QSKIP("this build has no libphonenumber: the complete recognition is not available");
    m_ranges = MobileRanges::shared();
    QVERIFY2(m_ranges, qPrintable(MobileRanges::sharedError()));
}

void TestCompleteScan::listsEveryFormAndNothingElse_data()
{
    CompleteNumberRows::addColumns();
    CompleteNumberRows::addRows();
}

void TestCompleteScan::listsEveryFormAndNothingElse()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, numbers);
    QCOMPARE(joined(lineNumbers(line, *m_ranges)), numbers);
    // The same between other text, and at the end of a longer line, where
    // the vector search reads its last blocks.
    const QByteArray padded = QByteArray(37, 'a') + ' ' + line + ' ' + QByteArray(19, 'z');
    QCOMPARE(joined(lineNumbers(padded, *m_ranges)), numbers);
    QCOMPARE(joined(lineNumbers(QByteArray(64, ' ') + line, *m_ranges)), numbers);
    // At every place in a block of the vector search, and across two
    // blocks, by each vector code this processor has.
    const ScanPath before = scanPath();
    const auto restore = qScopeGuard([before] { setScanPath(before); });
    for (const ScanPath path : availableScanPaths()) {
        setScanPath(path);
        // The letters and the space put the line at offsets 101 to 164 from the start of the text,
        // so its first byte takes each position within a 64-byte stretch once.
        for (int shift = 0; shift < 64; ++shift) {
            const QByteArray placed = QByteArray(100 + shift, 'a') + ' ' + line + ' ' + QByteArray(100, 'z');
            const QByteArray found = joined(lineNumbers(placed, *m_ranges));
            // Compared by hand so that a failure can name the path and the shift, which QCOMPARE
            // would not show.
            if (found != numbers)
                QFAIL(qPrintable(QStringLiteral("path %1, shifted by %2: %3")
                                     .arg(int(path))
                                     .arg(shift)
                                     .arg(QString::fromLatin1(found))));
        }
    }
}

void TestCompleteScan::aWholeTextListsWhatItsLinesList()
{
    // Numbers never run over a line's end, whichever way lines end.
    QList<QByteArray> lines{"138-1234-5678 19912345678", "", "139 1234", "5678 186", "0000 0003",
                            "+86 199 1234 5678", CompleteNumberRows::gbk(QString::fromUtf16(u"１３８１２３４５６７８")),
                            "13800000001" + QByteArray(70, '-') + "13800000002"};
    // The expected list comes from scanning each line alone. Read across the breaks, \"139 1234\"
    // with \"5678 186\" would give 13912345678, and the 186 with \"0000 0003\" would give
    // 18600000003; neither may appear.
    QList<QByteArray> expected;
    for (const QByteArray &line : lines)
        expected += lineNumbers(line, *m_ranges);
    // Spelling the numbers out keeps the comparison below from passing merely because both scans
    // found nothing, or made the same mistake.
    QCOMPARE(joined(expected), QByteArray("13812345678 19912345678 19912345678 13812345678 13800000001 13800000002"));
    for (const QByteArray &ending : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")})
        QCOMPARE(joined(textNumbers(lines.join(ending), *m_ranges, false)), joined(expected));
}

void TestCompleteScan::aWholeTextEndsAtItsFirstNul()
{
    // The NUL is appended as a char because a string literal converted to QByteArray would stop at
    // it. 15912345678 stands after it, so finding that number would show that the scan read on.
    const QByteArray text = QByteArray("13812345678\n13912345678") + '\0' + "\n15912345678";
    // Asked with and without the memory, since both ways have to stop at the same place.
    QCOMPARE(joined(textNumbers(text, *m_ranges, false)), QByteArray("13812345678 13912345678"));
    QCOMPARE(joined(textNumbers(text, *m_ranges, true)), QByteArray("13812345678 13912345678"));
}

void TestCompleteScan::theMemoryListsANumberOnce()
{
    // One number in its different dresses is one number.
    QByteArray text = CompleteNumberRows::gbk(QString::fromUtf16(u"138-1234-5678 +86 13812345678 １３８１２３４５６７８ 19912345678\n"));
    // i % 70 gives 70 different numbers, 13800000000 to 13800000069, and the last 30 rounds repeat
    // the first 30 of them.
    for (int i = 0; i < 100; ++i) // more than one row of the memory's questions
        text += QByteArray::number(13800000000LL + i % 70) + ' ';
    const QList<QByteArray> kept = textNumbers(text, *m_ranges, false);
    const QList<QByteArray> once = textNumbers(text, *m_ranges, true);
    // Without the memory each occurrence counts: 4 in the first line and 100 from the loop. With
    // it, 2 different numbers and 70 remain, which makes 72.
    QCOMPARE(kept.size(), 104);
    QCOMPARE(once.size(), 72);
    QCOMPARE(once.mid(0, 3), (QList<QByteArray>{"13812345678", "19912345678", "13800000000"}));
    // The last number listed is the one from round 69, as the rounds after it bring only repeats.
    QCOMPARE(once.last(), QByteArray("13800000069"));
}

void TestCompleteScan::pageCandidatesAreTheLinesNumbersInOrder()
{
    const QList<QByteArray> lines{"a 13812345678 b", "", "138 1234 5678 and 199-1234-5678", "15412345678"};
    // The candidates keep repeats, so 13812345678 comes once for each of the two lines holding it.
    // 15412345678 has the right length but is not in the mobile ranges.
    QCOMPARE(joined(completePageCandidates(lines, *m_ranges)),
             QByteArray("13812345678 13812345678 19912345678"));
    // Through the window's memory, as the fixed scan's candidates go.
    NumberMemory seen;
    QList<QByteArray> listed;
    // Dropping the repeat is left to this step: three candidates go in, two numbers come out, in
    // the order of their first appearance.
    admitCandidates(completePageCandidates(lines, *m_ranges), seen, true,
                    [&listed](const QByteArray &number) { listed.append(number); });
    QCOMPARE(joined(listed), QByteArray("13812345678 19912345678"));
}

void TestCompleteScan::rangesAreTheLibrarysForEveryPrefix()
{
#if HARVELO_HAS_NUMBER_HOME
    // Every 6-digit prefix with its lowest and highest suffix and one between:
    // the library's patterns for CN end in runs of any digit well before
    // that, so a wrong branch of the compiled table shows in one of them.
    using namespace i18n::phonenumbers;
    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
    // A fixed seed makes the suffixes in between the same on each run, so a failure can be
    // repeated.
    QRandomGenerator random(20270104);
    int mobiles = 0;
    for (quint64 prefix = 100000; prefix < 200000; ++prefix) {
        for (const quint64 suffix : {quint64(0), quint64(99999), quint64(random.bounded(100000))}) {
            // Prefix 138123 with suffix 45678 gives 13812345678. As the prefix has six digits and
            // begins with 1, the result always has the 11 digits that isMobile reads through a
            // bare pointer.
            const quint64 national = prefix * 100000 + suffix;
            PhoneNumber number;
            number.set_country_code(86);
            number.set_national_number(national);
            const PhoneNumberUtil::PhoneNumberType type = util->GetNumberType(number);
            // The library has a separate type for numbers that may be either fixed or mobile; the
            // table has to count those as mobile too.
            const bool library = type == PhoneNumberUtil::MOBILE || type == PhoneNumberUtil::FIXED_LINE_OR_MOBILE;
            const QByteArray digits = QByteArray::number(national);
            if (m_ranges->isMobile(digits.constData()) != library)
                QFAIL(qPrintable(QStringLiteral("%1: the library says %2").arg(QString::fromLatin1(digits)).arg(library)));
            mobiles += library;
        }
    }
    QVERIFY(mobiles > 100000); // the library's own data was read, not an empty table
#else
    QSKIP("this build has no libphonenumber");
#endif
}

void TestCompleteScan::compilesEachPartOfThePatternLanguage_data()
{
    QTest::addColumn<QByteArray>("patterns");
    QTest::addColumn<QList<QByteArray>>("mobile");
    QTest::addColumn<QList<QByteArray>>("notMobile");
    // The general line admits any 10 or 11 digits, so in the rows that begin with it the lines
    // added after it decide the verdict. Each line holds a role, its lengths and a pattern, parted
    // by tabs.
    const QByteArray general = MadeUpGeneral;
    // The class mixes a range with a single digit: 3, 4, 5 and 7 pass, while 6 and 2 do not.
    QTest::newRow("class and \\d") << general + "mobile\t11\t1[3-57]\\d{9}"
                                   << QList<QByteArray>{"13000000000", "15999999999", "17123456789"}
                                   << QList<QByteArray>{"16000000000", "12000000000", "23000000000"};
    QTest::newRow("alternation in a group") << general + "mobile\t11\t1(?:3\\d|4[57]|9[0-35-9])\\d{8}"
                                            << QList<QByteArray>{"13000000000", "14700000000", "19300000000"}
                                            << QList<QByteArray>{"14600000000", "19400000000"};
    // Both branches come to 11 digits, 4+1+6 and 2+9, though they fix a different number of
    // leading digits. 17406 fails on its fifth digit.
    QTest::newRow("alternatives of different lengths") << general + "mobile\t11\t1740[0-5]\\d{6}|18\\d{9}"
                                                       << QList<QByteArray>{"17405000000", "18000000000"}
                                                       << QList<QByteArray>{"17406000000", "17500000000"};
    // Only the branch with 99 can reach 11 digits, as 3+8. Without it the pattern ends at 10, so
    // 12345678901 is refused.
    QTest::newRow("optional part and range of repeats") << general + "mobile\t11\t1(?:99)?\\d{8,9}"
                                                        << QList<QByteArray>{"19912345678", "19900000000"}
                                                        << QList<QByteArray>{"12345678901", "19812345678"};
    QTest::newRow("negated class") << general + "mobile\t11\t1[^0-2]\\d{9}"
                                   << QList<QByteArray>{"13000000000", "19000000000"}
                                   << QList<QByteArray>{"10000000000", "12000000000"};
    // Both patterns match 19000000000, but the line standing first claims it, so it is not mobile.
    QTest::newRow("a type ranked ahead wins") << general + "ahead\t11\t19\\d{9}\nmobile\t11\t1\\d{10}"
                                              << QList<QByteArray>{"18000000000"}
                                              << QList<QByteArray>{"19000000000"};
    // The line ahead covers 10 digits only and so takes nothing away from the 11-digit numbers.
    QTest::newRow("a type of other lengths does not") << general + "ahead\t10\t1\\d{9}\nmobile\t11\t1\\d{10}"
                                                      << QList<QByteArray>{"18000000000"} << QList<QByteArray>{};
    // The mobile lines cover 10 and 12 digits and the 11-digit line is of another role, so no
    // 11-digit mobile number is left and the table has to be empty.
    QTest::newRow("mobile of other lengths lists nothing")
        << general + "mobile\t10\t1\\d{9}\nahead\t11\t2\\d{10}\nmobile\t12\t1\\d{11}"
        << QList<QByteArray>{} << QList<QByteArray>{"10000000000", "18000000000"};
    // A number must match the general pattern as well: 19000000000 fits the mobile line but not
    // 1[3-8].
    QTest::newRow("outside the general pattern") << QByteArray("general\t11\t1[3-8]\\d{9}\nmobile\t11\t1\\d{10}")
                                                 << QList<QByteArray>{"13000000000"}
                                                 << QList<QByteArray>{"19000000000"};
    // 13999999990 needs the repeats to share digits: one 3, then the nines, with at least one
    // digit left for the final \\d+. 14000000000 lacks the 3 that 3+ demands.
    QTest::newRow("unbounded repeats") << general + "mobile\t11\t13+[4-9]*\\d+"
                                       << QList<QByteArray>{"13333333333", "13999999990"}
                                       << QList<QByteArray>{"14000000000"};
}

void TestCompleteScan::compilesEachPartOfThePatternLanguage()
{
    QFETCH(QByteArray, patterns);
    QFETCH(QList<QByteArray>, mobile);
    QFETCH(QList<QByteArray>, notMobile);
    QString error;
    const MobileRanges ranges = MobileRanges::compile(patterns, &error);
    // An empty mobile list in a row means that the whole table must come out empty; the row's
    // notMobile list is then not consulted.
    if (mobile.isEmpty()) {
        QVERIFY(ranges.isEmpty());
        return;
    }
    QVERIFY2(!ranges.isEmpty(), qPrintable(error));
    for (const QByteArray &number : mobile)
        QVERIFY2(ranges.isMobile(number.constData()), number.constData());
    for (const QByteArray &number : notMobile)
        QVERIFY2(!ranges.isMobile(number.constData()), number.constData());
}

void TestCompleteScan::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QByteArray>("patterns");
    const QByteArray general = MadeUpGeneral;
    QTest::newRow("unclosed class") << general + "mobile\t11\t1[3-9\\d{9}";
    QTest::newRow("unclosed group") << general + "mobile\t11\t1(?:3\\d{9}";
    QTest::newRow("unknown escape") << general + "mobile\t11\t1\\w{10}";
    QTest::newRow("lookahead") << general + "mobile\t11\t1(?=3)\\d{10}";
    QTest::newRow("letters") << general + "mobile\t11\t1a\\d{9}";
    // The bounds run backwards, nine to three, so no count could satisfy them.
    QTest::newRow("bad repeat") << general + "mobile\t11\t1\\d{9,3}";
    QTest::newRow("no mobile pattern") << general;
    QTest::newRow("no general pattern") << QByteArray("mobile\t11\t1\\d{10}");
    QTest::newRow("unknown role") << general + "fixed\t11\t1\\d{10}";
    // Two fields instead of three: the lengths are left out.
    QTest::newRow("missing field") << general + "mobile\t1\\d{10}";
}

void TestCompleteScan::refusesWhatItCannotRead()
{
    QFETCH(QByteArray, patterns);
    QString error;
    // An empty table alone is not enough, since readable patterns may also yield one; a refusal
    // has to give its reason in error too.
    QVERIFY(MobileRanges::compile(patterns, &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestCompleteScan)
#include "tst_completescan.moc"
