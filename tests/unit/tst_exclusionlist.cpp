// The exclusion list: which number a line of a number file holds, the set
// the run asks, and the files read with what cannot be read named.
#include "base/AnsiText.h"
#include "files/ExclusionList.h"
#include "search/ExcludedNumbers.h"

#include "support/Files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Checks how phone numbers to be left out of a run are taken from text files. The tests go from
// the inside outwards: the number picked from one line, the set that stores and answers for
// numbers, then whole files read into that set with a count for each. Files are written into one
// temporary folder shared by all the tests, so later rows find what earlier rows left there.
// Reading fails as a whole when one file cannot be read, while the separate count returns the same
// message as a value.
class TestExclusionList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the full path for the readers to open. A failed write aborts the whole program
    // through qFatal, as a test going on with a missing or old file would report something
    // misleading.
    QString put(const char *name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(QString::fromUtf8(name));
        if (!writeBytes(path, content))
            qFatal("cannot write %s", name);
        return path;
    }

private slots:
    void numberInLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("number");

        QTest::newRow("the number alone") << QByteArray("13800138000") << QByteArray("13800138000");
        QTest::newRow("19x and 14x too") << QByteArray("19912345678") << QByteArray("19912345678");
        // Three numbers stand in this row; the later ones belong to the keyword and the address,
        // and only the first may be taken.
        QTest::newRow("CSV row: the first field") << QByteArray("13800138000,x,kw 13900139000,1,http://a/?p=15000000000")
                                                  << QByteArray("13800138000");
        QTest::newRow("quoted field") << QByteArray("\"13800138000\",\"a,b\"") << QByteArray("13800138000");
        QTest::newRow("formula-safe cell") << QByteArray("=\"13800138000\",x") << QByteArray("13800138000");
        QTest::newRow("tab and home after it") << Ansi::fromUnicode(u"13800138000\t北京市") << QByteArray("13800138000");
        QTest::newRow("GBK text before it") << Ansi::fromUnicode(u"联系电话：13800138000（王）") << QByteArray("13800138000");
        QTest::newRow("header") << Ansi::fromUnicode(u"号码,省份,城市,运营商,关键词,页码,网址,发现时间") << QByteArray();
        QTest::newRow("a date is no number") << QByteArray("2027-01-04 08:00:00") << QByteArray();
        // The run begins with a valid 13800138000, but a digit follows it. A run counts only when
        // it is exactly 11 digits long.
        QTest::newRow("12 digits are no number") << QByteArray("138001380001") << QByteArray();
        QTest::newRow("10 digits are no number") << QByteArray("1380013800") << QByteArray();
        QTest::newRow("11 digits not beginning with 1") << QByteArray("23800138000") << QByteArray();
        // The 16-digit run is skipped as a whole, not searched for 11 digits inside it, and the
        // search then goes on along the same line.
        QTest::newRow("a longer run passed over, the next taken")
            << QByteArray("1380013800012345 13900139000") << QByteArray("13900139000");
        // The plus sign and the space keep 86 apart from the number. Glued on, as in the next row,
        // it makes one run of 13 digits, which holds no number.
        QTest::newRow("+86 before it") << QByteArray("+86 13800138000") << QByteArray("13800138000");
        QTest::newRow("86 glued to it") << QByteArray("8613800138000") << QByteArray();
        QTest::newRow("at the end of the line") << QByteArray("tel:13800138000") << QByteArray("13800138000");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void numberInLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, number);
        QCOMPARE(ExcludedNumbers::numberInLine(line).toByteArray(), number);
    }

    void theSetAnswersForItsNumbersOnly()
    {
        ExcludedNumbers numbers;
        // The three value ranges, their edges and a repeat.
        const QList<QByteArray> held{"10000000000", "13000000000", "14294967295", "14294967296", "18999999999",
                                     "19999999999", "15800000002", "15800000002"};
        // Less 10000000000, 14294967295 leaves 4294967295, the largest 32-bit value, and
        // 14294967296 leaves one more, whose low 32 bits are 0 like those of 10000000000. Mixing
        // up the ranges would confuse such pairs. The repeat is accepted by add as well.
        for (const QByteArray &number : held)
            QVERIFY(numbers.add(number));
        // Refused in turn for ten digits, for a letter in the eleventh place, and for a first
        // digit other than 1.
        QVERIFY(!numbers.add("1380013800"));
        QVERIFY(!numbers.add("1380013800x"));
        QVERIFY(!numbers.add("23800138000"));
        // Sealing comes after the last add and before the first question; the size and the answers
        // below are those of the sealed set.
        numbers.seal();
        // Eight adds, one of them a repeat, leave seven numbers.
        QCOMPARE(numbers.size(), 7);
        for (const QByteArray &number : held)
            QVERIFY2(numbers.contains(number), number.constData());
        // Direct neighbours of held numbers, to catch an edge that is off by one, then a held
        // number cut to 10 digits, one with a twelfth digit added, and an empty text.
        for (const QByteArray number : {"10000000001", "12999999999", "14294967294", "14294967297", "19999999998",
                                        "15800000003", "1580000000", "158000000020", ""})
            QVERIFY2(!numbers.contains(number), number.constData());
        // Four bytes a number, 28 in all, although an 11-digit value does not fit in 32 bits: the
        // rest has to come from the range a number is kept in.
        QCOMPARE(numbers.memoryBytes(), 7 * sizeof(std::uint32_t));
    }

    void aFileGivesTheNumberOfEachLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The number of lines that gave a number, which may be larger than the number of different
        // numbers held.
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QList<QByteArray>>("held");
        QTest::addColumn<QList<QByteArray>>("notHeld");

        using Numbers = QList<QByteArray>;
        QTest::newRow("one a line, CR LF") << QByteArray("13800138000\r\n13900139000\r\n") << qsizetype(2)
                                           << Numbers{"13800138000", "13900139000"} << Numbers{};
        QTest::newRow("LF, CR, no break at the end") << QByteArray("13800138000\n13900139000\r15000000000")
                                                      << qsizetype(3)
                                                      << Numbers{"13800138000", "13900139000", "15000000000"} << Numbers{};
        // The header gives no number, so the count is 2 and not 3. The numbers inside the keyword
        // and the address must stay out of the list, or people never contacted would be excluded.
        QTest::newRow("the program's CSV: header and rows, their own number only")
            << Ansi::fromUnicode(u"号码,归属地,关键词,页码,网址,发现时间\r\n"
                                 u"13800138000,北京市,电话 13700000000,1,http://x/s?wd=15800000000&pn=0,2027-01-04 08:00:00\r\n"
                                 u"13900139000,,,,,\r\n")
            << qsizetype(2) << Numbers{"13800138000", "13900139000"} << Numbers{"13700000000", "15800000000"};
        QTest::newRow("blank and other lines") << Ansi::fromUnicode(u"已联系\r\n\r\n  13800138000  \r\n备注：无\r\n")
                                               << qsizetype(1) << Numbers{"13800138000"} << Numbers{};
        // Two lines with the same number count as 2, though the set holds it once.
        QTest::newRow("repeats counted as lines") << QByteArray("13800138000\r\n13800138000\r\n") << qsizetype(2)
                                                  << Numbers{"13800138000"} << Numbers{};
        QTest::newRow("empty file") << QByteArray() << qsizetype(0) << Numbers{} << Numbers{"13800138000"};
        // A line longer than the piece the file is read in.
        QTest::newRow("a 3 MiB line, its number at the end")
            << (QByteArray(3 << 20, 'x') + "13800138000\r\n13900139000") << qsizetype(2)
            << Numbers{"13800138000", "13900139000"} << Numbers{};
    }

    void aFileGivesTheNumberOfEachLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(qsizetype, count);
        QFETCH(QList<QByteArray>, held);
        QFETCH(QList<QByteArray>, notHeld);

        const ExclusionList list = ReadExclusionFiles({put("list.txt", content)});
        // One file was given, so there is exactly one count.
        QCOMPARE(list.fileCounts, QList<qsizetype>{count});
        for (const QByteArray &number : held)
            QVERIFY2(list.numbers.contains(number), number.constData());
        for (const QByteArray &number : notHeld)
            QVERIFY2(!list.numbers.contains(number), number.constData());
        // Counting the same file on its own has to agree with the full read.
        QCOMPARE(CountExclusionFile(m_dir.filePath(QStringLiteral("list.txt"))).count, count);
    }

    void aNumberSplitAcrossPiecesIsReadWhole()
    {
        // Lines of 13 bytes across the 1 MiB pieces: every one is read.
        QByteArray content;
        QList<QByteArray> numbers;
        // 100000 lines of 13 bytes make 1300000 bytes, more than the 1048576 of one piece. That
        // many bytes are 80659 whole lines and 9 bytes, so a cut there falls inside a number,
        // after its ninth digit.
        for (int i = 0; i < 100000; ++i) {
            // The step keeps all the numbers different and within 11 digits; the last is
            // 13791892081.
            const QByteArray number = QByteArray::number(13000000000ll + qint64(i) * 7919);
            numbers.append(number);
            content += number + "\r\n";
        }
        const ExclusionList list = ReadExclusionFiles({put("many.txt", content)});
        QCOMPARE(list.fileCounts, QList<qsizetype>{100000});
        // With no repeats among them, a number lost or misread at a cut shows in the size or in
        // the lookups below.
        QCOMPARE(list.numbers.size(), 100000);
        for (const QByteArray &number : numbers)
            QVERIFY2(list.numbers.contains(number), number.constData());
    }

    void severalFilesMakeOneList()
    {
        // The names are not ASCII, so opening the files by such paths is tried as well.
        const QString called = put("已联系.txt", "13800138000\r\n13900139000\r\n");
        const QString refused = put("拒绝联系.txt", "13900139000\r\n15000000000\r\n");
        const ExclusionList list = ReadExclusionFiles({called, refused});
        QCOMPARE(list.fileCounts, (QList<qsizetype>{2, 2}));
        // 13900139000 is in both files: it counts in each file's 2, but once in the set, which
        // leaves 3.
        QCOMPARE(list.numbers.size(), 3);
        QVERIFY(list.numbers.contains("15000000000"));
    }

    void aFileThatCannotBeReadIsNamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QStringLiteral("gone.txt") << QStringLiteral("文件不存在");
        // No reason is fixed for the folder. The empty text makes the endsWith check below pass,
        // and the size check then asks that some reason follows the name.
        QTest::newRow("a folder") << QStringLiteral("folder") << QString();
#ifdef Q_OS_UNIX
        // Opening a FIFO for reading normally waits until somebody writes to it. Nobody does here,
        // so a reader that did not look at the file's type first would hang the test.
        QTest::newRow("a FIFO, refused without waiting") << QStringLiteral("fifo") << QStringLiteral("不是普通文件");
#endif
    }

    void aFileThatCannotBeReadIsNamed()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
#ifdef Q_OS_UNIX
        const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
        // The function runs once for each row in the same folder, and mkfifo fails on a name that
        // exists.
        if (!QFile::exists(fifo))
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
#endif
        const QString good = put("good.txt", "13800138000\r\n");
        const QString bad = m_dir.filePath(name);
        // The readable file comes first, so the message has to name the one that failed and not
        // simply the first in the list.
        const QString message = failureOf([&] { ReadExclusionFiles({good, bad}); });
        const QString named = QStringLiteral("无法读取排除名单文件 %1：").arg(QDir::toNativeSeparators(bad));
        QVERIFY2(message.startsWith(named), qPrintable(message));
        QVERIFY2(message.endsWith(reason), qPrintable(message));
        QVERIFY(message.size() > named.size());
        // The dialog's count says the same, without raising it.
        const ExclusionFileCount counted = CountExclusionFile(bad);
        QCOMPARE(counted.failure, message);
        QVERIFY(CountExclusionFile(good).failure.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestExclusionList)
#include "tst_exclusionlist.moc"
