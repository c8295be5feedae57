// harvelo-cli run for real on small files in a temporary folder.
#include "base/AnsiText.h"
#include "search/MobileRanges.h"
#include "search/NumberHome.h"
#include "support/Files.h"
#include "tests/support/CompleteNumberRows.h"

#include <QFile>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// Runs the built harvelo-cli as a child process and checks its standard output, standard error,
// exit status and the files it leaves. Each data-driven test is a pair: the `_data` slot fills a
// table and the slot of the same name runs once per row, fetching the columns by name.
// `initTestCase` comes first and writes the input files into one temporary folder, which every run
// then uses as its working directory, so rows can give bare file names. Files stay in that folder
// from row to row, so a test that checks a written file removes or rewrites it before the run.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void extract_data();
    void extract();
    void extractComplete_data();
    void extractComplete();
    void homesInACopiedProgram_data();
    void homesInACopiedProgram();
    void merge_data();
    void merge();
    void mergeKeepsAnOutputNotRead();
    void namesAndMemory_data();
    void namesAndMemory();

private:
    // Lives as long as the test object and is deleted with it, so the inputs written once serve
    // all the tests.
    QTemporaryDir m_dir;
    // Set in `initTestCase`; the `_data` slots do not need it, the running slots do.
    QString m_program;
};

// Qt Test calls this before the first test, and a failure here keeps the others from running.
void TestCli::initTestCase()
{
    m_program = QString::fromUtf8(HARVELO_BIN_DIR "/harvelo-cli");
    QVERIFY2(QFile::exists(m_program), "build harvelo-cli first");
    QVERIFY(m_dir.isValid());

    // The checks sit inside a lambda, so a failed one returns from the lambda only: it marks the
    // test as failed, yet the following files are still written. The file is closed, and so
    // flushed, when the lambda ends.
    const auto write = [this](const char *name, const QByteArray &content) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    };
    // Lines end in CR LF, LF or CR; each file is scanned as one page.
    write("first.txt", "tel 13900000001\r\n15800000002 x\n13900000001\r");
    // No line end after the last number, so a scan has to accept a number that stops at the end of
    // the file. It also stands in first.txt, which gives the rows a repeat across files.
    write("second.txt", "18600000003\r\n13900000001");
    // The last line repeats the first: four different numbers, five with repeats kept.
    write("homes.txt", "13912345678\r\n17012345678\r\n14012345678\r\n13800138000\r\n13912345678\r\n");
    // Exclusion lists: one number a line, and a CSV as 保存 writes it, whose
    // rows hold other numbers after their own (in the keyword, the address).
    write("called.txt", "13900000001\r\n");
    // 15800000002 in the address is also in first.txt. Were it taken for an excluded number, the
    // row that uses this list would lose its only line of output, and the reported count would be
    // 3 instead of 2.
    write("sent.csv", Ansi::fromUnicode(u"号码,归属地,关键词,页码,网址,发现时间\r\n"
                                        u"18600000003,北京市,手机 13800000000,1,http://x/s?wd=15800000002,2027-01-01 08:00:00\r\n"));
    // Two numbers of 广东省, two of 浙江省 of which only 13805710000 belongs to 杭州市, and one of 北京市,
    // mixed so that a filter which reordered its output would show.
    write("regions.txt", "13600000000\r\n13905740000\r\n13805710000\r\n13800138000\r\n13500000000\r\n");
    // Neither merge input is sorted and both hold 200, so a merge has to sort as well as drop the
    // repeat. m2.txt ends without a line end, while the merged file is expected to end every line
    // with CR LF.
    write("m1.txt", "300\r\n200\r\n");
    write("m2.txt", "200\r\n100");
    // The same number written three ways, two other numbers, and a line the fixed scan would take.
    write("complete.txt", Ansi::fromUnicode(u"138 0013 8000\r\n+86 13800138000\r\n１３９１２３４５６７８\r\n"
                                            u"订单201913812345678\n13912345678"));
}

// The rows that need homes or complete recognition depend on `NumberHome::available()` as this
// test sees it, so the test and the tool have to be built with the same libraries.
void TestCli::extract_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("out");
    // Text that standard error must contain; when empty, standard error must be empty too.
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status");

    // A full path, because the tool is expected to repeat the name in its message just as it was
    // given.
    const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
    // Numbers come out in the order first seen: two from first.txt, whose third line is a repeat,
    // then 18600000003 from second.txt, whose 13900000001 was already printed for the file before.
    QTest::newRow("repeats across files listed once")
        << QStringList{QStringLiteral("extract"), QStringLiteral("first.txt"), QStringLiteral("second.txt")}
        << QByteArray("13900000001\n15800000002\n18600000003\n") << QString() << 0;
    QTest::newRow("repeats kept on request")
        << QStringList{QStringLiteral("extract"), QStringLiteral("--keep-duplicates"), QStringLiteral("first.txt"),
                       QStringLiteral("second.txt")}
        << QByteArray("13900000001\n15800000002\n13900000001\n18600000003\n13900000001\n") << QString() << 0;
    // The status is 1 although all the readable files were scanned, so a caller can tell a partial
    // result from a full one.
    QTest::newRow("unreadable file reported, the others scanned")
        << QStringList{QStringLiteral("extract"), QStringLiteral("first.txt"), missing, QStringLiteral("second.txt")}
        << QByteArray("13900000001\n15800000002\n18600000003\n") << (QStringLiteral("Cannot open file ") + missing)
        << 1;
    if (NumberHome::available()) {
        // Each number with its home, GBK: a city, the country only, a range not assigned.
        QTest::newRow("with the homes")
            << QStringList{QStringLiteral("extract"), QStringLiteral("--where"), QStringLiteral("homes.txt")}
            << Ansi::fromUnicode(u"13912345678\t江苏省常州市\n17012345678\t中国\n14012345678\t号段未分配\n"
                                 u"13800138000\t北京市\n")
            << QString() << 0;
        // The same input with repeats kept gives a fifth line, and the repeat carries its home
        // again.
        QTest::newRow("with the homes, repeats kept")
            << QStringList{QStringLiteral("extract"), QStringLiteral("--keep-duplicates"), QStringLiteral("--where"),
                           QStringLiteral("homes.txt")}
            << Ansi::fromUnicode(u"13912345678\t江苏省常州市\n17012345678\t中国\n14012345678\t号段未分配\n"
                                 u"13800138000\t北京市\n13912345678\t江苏省常州市\n")
            << QString() << 0;
        // The spaced and the +86 line both give 13800138000, the full-width and the last line both
        // give 13912345678, so four finds become two. The digits 201913812345678 give nothing
        // here, whereas the fixed scan takes 13812345678 out of them.
        QTest::newRow("complete recognition, repeats listed once")
            << QStringList{QStringLiteral("extract"), QStringLiteral("--complete"), QStringLiteral("complete.txt")}
            << QByteArray("13800138000\n13912345678\n") << QString() << 0;
        // The same four finds, now all printed in file order, each with its home.
        QTest::newRow("complete recognition with the homes and the repeats")
            << QStringList{QStringLiteral("extract"), QStringLiteral("--where"), QStringLiteral("--keep-duplicates"),
                           QStringLiteral("--complete"), QStringLiteral("complete.txt")}
            << Ansi::fromUnicode(u"13800138000\t北京市\n13800138000\t北京市\n13912345678\t江苏省常州市\n"
                                 u"13912345678\t江苏省常州市\n")
            << QString() << 0;
        // The repeats inside complete.txt are dropped while the numbers of the file before it stay
        // first.
        QTest::newRow("complete recognition, the memory across files")
            << QStringList{QStringLiteral("extract"), QStringLiteral("--complete"), QStringLiteral("second.txt"),
                           QStringLiteral("complete.txt")}
            << QByteArray("18600000003\n13900000001\n13800138000\n13912345678\n") << QString() << 0;
        // Without the option the same file goes through the fixed scan, as before.
        QTest::newRow("fixed scan of the same file")
            << QStringList{QStringLiteral("extract"), QStringLiteral("complete.txt")}
            << QByteArray("13800138000\n13812345678\n13912345678\n") << QString() << 0;
    } else {
        // An option the build cannot serve ends with status 2, as a usage error does, and nothing
        // on standard output. Falling back to the fixed scan would give other numbers without
        // saying so.
        QTest::newRow("complete recognition asked of a build without the library")
            << QStringList{QStringLiteral("extract"), QStringLiteral("--complete"), QStringLiteral("first.txt")}
            << QByteArray() << QStringLiteral("libphonenumber") << 2;
        QTest::newRow("homes asked of a build without them")
            << QStringList{QStringLiteral("extract"), QStringLiteral("--where"), QStringLiteral("homes.txt")}
            << QByteArray() << QStringLiteral("libphonenumber") << 2;
    }
    const QString exclude = QStringLiteral("--exclude");
    // 13900000001 occurs three times in the two files but counts once, as repeats do without
    // `--keep-duplicates`. The count goes to standard error, so standard output holds numbers
    // only, and the status stays 0.
    QTest::newRow("excluded numbers never printed, each counted once")
        << QStringList{QStringLiteral("extract"), exclude, QStringLiteral("called.txt"), QStringLiteral("first.txt"),
                       QStringLiteral("second.txt")}
        << QByteArray("15800000002\n18600000003\n") << QStringLiteral("已排除 1 个") << 0;
    // The same three occurrences, two in first.txt and one in second.txt, now count one by one.
    QTest::newRow("excluded numbers counted every time with repeats kept")
        << QStringList{QStringLiteral("extract"), QStringLiteral("--keep-duplicates"), exclude, QStringLiteral("called.txt"),
                       QStringLiteral("first.txt"), QStringLiteral("second.txt")}
        << QByteArray("15800000002\n18600000003\n") << QStringLiteral("已排除 3 个") << 0;
    // called.txt removes 13900000001 and sent.csv removes 18600000003, each counted once, which
    // leaves 15800000002.
    QTest::newRow("several lists; a CSV gives each row's own number only")
        << QStringList{QStringLiteral("extract"), exclude, QStringLiteral("called.txt"), exclude, QStringLiteral("sent.csv"),
                       QStringLiteral("first.txt"), QStringLiteral("second.txt")}
        << QByteArray("15800000002\n") << QStringLiteral("已排除 2 个") << 0;
    // gone.txt does not exist. The readable list before it does not help: no number may be printed
    // while one list is unread, since it could be one the user wanted left out.
    QTest::newRow("an unreadable list stops the scan, named")
        << QStringList{QStringLiteral("extract"), exclude, QStringLiteral("called.txt"), exclude, QStringLiteral("gone.txt"),
                       QStringLiteral("first.txt")}
        << QByteArray() << QStringLiteral("无法读取排除名单文件 gone.txt：文件不存在") << 1;
    // Only the message up to the colon is compared; the reason after it is left open.
    QTest::newRow("a folder as a list stops the scan")
        << QStringList{QStringLiteral("extract"), exclude, QStringLiteral("."), QStringLiteral("first.txt")}
        << QByteArray() << QStringLiteral("无法读取排除名单文件 .：") << 1;
    // As the last argument the option has no value to take, which is a usage error and not an
    // empty list.
    QTest::newRow("--exclude without its file")
        << QStringList{QStringLiteral("extract"), QStringLiteral("first.txt"), exclude} << QByteArray()
        << QStringLiteral("Usage") << 2;
    if (NumberHome::available()) {
        const QString only = QStringLiteral("--only");
        // 13905740000 is in 浙江省 but not in 杭州市, and 13800138000 is in 北京市, so both drop out. The
        // other three keep the order of the file, not the order of the regions in the option.
        QTest::newRow("only a province and a city, in the order found")
            << QStringList{QStringLiteral("extract"), only, QStringLiteral("广东省,浙江省杭州市"), QStringLiteral("regions.txt")}
            << QByteArray("13600000000\n13805710000\n13500000000\n") << QString() << 0;
        QTest::newRow("only, with the homes")
            << QStringList{QStringLiteral("extract"), QStringLiteral("--where"), only, QStringLiteral("广东省,浙江省杭州市"),
                           QStringLiteral("regions.txt")}
            << Ansi::fromUnicode(u"13600000000\t广东省广州市\n13805710000\t浙江省杭州市\n13500000000\t广东省广州市\n")
            << QString() << 0;
        // The blanks are trimmed, the empty entry after the comma is ignored, and 浙江 without its 省
        // stands for the whole province, so 13905740000 passes here as well.
        QTest::newRow("only a whole province, written short, blanks around it")
            << QStringList{QStringLiteral("extract"), only, QStringLiteral(" 浙江 , "), QStringLiteral("regions.txt")}
            << QByteArray("13905740000\n13805710000\n") << QString() << 0;
        // A filter that lets nothing through is a valid result: no output, no message, status 0.
        QTest::newRow("only a region the list does not have")
            << QStringList{QStringLiteral("extract"), only, QStringLiteral("西藏自治区"), QStringLiteral("regions.txt")}
            << QByteArray() << QString() << 0;
        // regions.txt is both list and source. All five of its numbers are counted though only two
        // are in 广东省, so the exclusion is applied before the region. 13800138000 in homes.txt is a
        // repeat and adds nothing to the count; the other numbers there are outside 广东省 and are
        // not printed.
        QTest::newRow("only and exclude together")
            << QStringList{QStringLiteral("extract"), only, QStringLiteral("广东省"), exclude, QStringLiteral("regions.txt"),
                           QStringLiteral("regions.txt"), QStringLiteral("homes.txt")}
            << QByteArray() << QStringLiteral("已排除 5 个") << 0;
        // With the empty entries gone no region is left. This has to be refused, because an empty
        // filter could otherwise pass for no filter at all.
        QTest::newRow("--only naming no region")
            << QStringList{QStringLiteral("extract"), only, QStringLiteral(","), QStringLiteral("regions.txt")}
            << QByteArray() << QStringLiteral("Usage") << 2;
    }
    // From here on the command line itself is wrong: usage text on standard error, nothing on
    // standard output, status 2.
    QTest::newRow("no file") << QStringList{QStringLiteral("extract")} << QByteArray() << QStringLiteral("Usage")
                             << 2;
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("extract"), QStringLiteral("--fast"), QStringLiteral("first.txt")}
        << QByteArray() << QStringLiteral("Usage") << 2;
    QTest::newRow("no command") << QStringList{} << QByteArray() << QStringLiteral("Usage") << 2;
    QTest::newRow("unknown command") << QStringList{QStringLiteral("scan")} << QByteArray()
                                     << QStringLiteral("Usage") << 2;
}

// Runs the tool once with the row's arguments and compares the three things a caller sees: both
// streams and the status.
void TestCli::extract()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    QFETCH(int, status);

    QProcess process;
    // The rows name their files relative to this folder.
    process.setWorkingDirectory(m_dir.path());
    process.start(m_program, args);
    // Also false when the program could not be started. After a timeout the `QProcess` destructor
    // kills the child, so a hanging tool does not outlive its row.
    QVERIFY(process.waitForFinished(30000));
    // A crashed process counts as finished too, and its exit code means nothing, so this is
    // checked before the code.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);

    const QString errText = QString::fromLocal8Bit(process.readAllStandardError());
    // Compared as bytes, so order, line ends and the encoding of the homes all count.
    QCOMPARE(process.readAllStandardOutput(), out);
    if (err.isEmpty())
        QCOMPARE(errText, QString());
    else
        QVERIFY2(errText.contains(err), qPrintable(errText));
    QCOMPARE(process.exitCode(), status);
}

void TestCli::extractComplete_data()
{
    // The rows come from a shared table; its columns must include the `line` and `numbers` fetched
    // in `extractComplete`.
    CompleteNumberRows::addColumns();
    CompleteNumberRows::addRows();
}

void TestCli::extractComplete()
{
    // Skipped here and not in the `_data` slot, so the rows are still listed in a build without
    // the library.
    if (!MobileRanges::available())
        QSKIP("this build has no libphonenumber");
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, numbers);
    // Each row as a file of its own line, and again between two lines of
    // other text: a number never reaches over a line's end.
    const QByteArray contents[] = {line, "x 1381234\r\n" + line + "\r\n5678 y"};
    // Both contents must give the same numbers. The text around the second is chosen for this:
    // 1381234 before and 5678 after would make 13812345678 if the scan joined digits across line
    // ends and the row's own line were empty.
    for (const QByteArray &content : contents) {
        QFile file(m_dir.filePath(QStringLiteral("row.txt")));
        // row.txt is written again for each content, so the old one must go first, or a shorter
        // line would keep the tail of a longer one.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
        // Closed before the tool starts, because bytes still in the buffer would not be in the
        // file it reads.
        file.close();
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(m_program, {QStringLiteral("extract"), QStringLiteral("--complete"),
                                  QStringLiteral("--keep-duplicates"), QStringLiteral("row.txt")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QByteArray expected = numbers;
        // The row lists its numbers with one space between them, the tool prints each on its own
        // line: "a b" becomes "a\nb", and the final line end is added below. With no numbers the
        // expected output stays empty, without a lone line end.
        expected.replace(' ', '\n');
        if (!expected.isEmpty())
            expected += '\n';
        QCOMPARE(process.readAllStandardOutput(), expected);
        QCOMPARE(process.exitCode(), 0);
    }
}

// A copy of bin/ elsewhere finds the 归属地 module in a "harvelo" folder
// copied beside it, or copied in beside the executable; without it, or with
// a module that will not load, --where says so instead of blaming the build.
void TestCli::homesInACopiedProgram_data()
{
    QTest::addColumn<QString>("moduleAt"); // under the copy's folder; empty: no module
    QTest::addColumn<QByteArray>("moduleBytes"); // empty: the real module
    QTest::addColumn<QString>("err");
    // The copy of bin/ is copy/bin.
    QTest::newRow("module folder copied beside bin") << QStringLiteral("harvelo/harvelo_geocoder.so") << QByteArray()
                                                     << QString();
    QTest::newRow("module copied into bin") << QStringLiteral("bin/harvelo_geocoder.so") << QByteArray() << QString();
    // The expected text stops where the searched places begin, since they contain the temporary
    // folder's name.
    QTest::newRow("copied alone") << QString() << QByteArray()
                                  << QStringLiteral("归属地模块 harvelo_geocoder.so 无法载入：没有找到它（找过 ");
    // The file is found but is no library, so the message must name the module without saying that
    // it was not found.
    QTest::newRow("module that will not load") << QStringLiteral("bin/harvelo_geocoder.so") << QByteArray("not a module")
                                               << QStringLiteral("harvelo_geocoder.so 无法载入：");
}

// Builds a fresh copy for each row, with the executable alone in bin/ and the module only where
// the row puts it, then asks the copy for the homes of homes.txt.
void TestCli::homesInACopiedProgram()
{
#if !HARVELO_HAS_NUMBER_HOME
    // Decided by the preprocessor, so the code below is not even compiled in a build without the
    // module.
    QSKIP("a build without libphonenumber's geocoder has no module");
#else
    QFETCH(QString, moduleAt);
    QFETCH(QByteArray, moduleBytes);
    QFETCH(QString, err);
    QString module;
    // The folder inside lib is not fixed, so the whole tree is searched and the first match taken.
    QDirIterator found(QStringLiteral(HARVELO_BIN_DIR "/../lib"), {QStringLiteral("harvelo_geocoder.so")}, QDir::Files,
                       QDirIterator::Subdirectories);
    if (found.hasNext())
        module = found.next();
    QVERIFY2(!module.isEmpty(), "the build has no geocoder module");
    QTemporaryDir copy;
    QVERIFY(copy.isValid());
    QVERIFY(QDir(copy.path()).mkdir(QStringLiteral("bin")));
    const QString program = copy.filePath(QStringLiteral("bin/harvelo-cli"));
    // `QFile::copy` carries the permissions over, so the copy can be executed. It refuses to
    // replace a file, which the new folder rules out.
    QVERIFY(QFile::copy(m_program, program));
    if (!moduleAt.isEmpty()) {
        const QString target = copy.filePath(moduleAt);
        // Creates the harvelo folder for the first row; for a target in bin the folder is already
        // there, which `mkpath` accepts.
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        if (moduleBytes.isEmpty()) {
            QVERIFY(QFile::copy(module, target));
        } else {
            // Leaves scope, and so is flushed and closed, before the copy starts and tries to load
            // it.
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(moduleBytes);
        }
    }
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(program, {QStringLiteral("extract"), QStringLiteral("--where"), QStringLiteral("homes.txt")});
    QVERIFY(process.waitForFinished(30000));
    const QString errText = QString::fromLocal8Bit(process.readAllStandardError());
    if (err.isEmpty()) {
        QCOMPARE(errText, QString());
        QCOMPARE(process.readAllStandardOutput(),
                 Ansi::fromUnicode(u"13912345678\t江苏省常州市\n17012345678\t中国\n14012345678\t号段未分配\n"
                                   u"13800138000\t北京市\n"));
        QCOMPARE(process.exitCode(), 0);
    } else {
        QVERIFY2(errText.contains(err), qPrintable(errText));
        // That wording belongs to a tool built without the homes, and this one was built with
        // them.
        QVERIFY2(!errText.contains(QStringLiteral("needs a build")), qPrintable(errText));
        // A module that fails to load stops the run before the first number, so no number appears
        // without its home.
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(process.exitCode(), 2);
    }
#endif
}

// On success the tool prints the number of merged lines and nothing else; the lines themselves go
// to the file after `-o`.
void TestCli::merge_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("merged"); // the bytes of merged.txt afterwards
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status");

    const QString merge = QStringLiteral("merge");
    const QString o = QStringLiteral("-o");
    const QString output = QStringLiteral("merged.txt");
    const QString m1 = QStringLiteral("m1.txt");
    const QString m2 = QStringLiteral("m2.txt");
    // What `merge` puts in place of the content when merged.txt cannot be opened, so a missing
    // file is told from an empty one.
    const QByteArray none("<missing>");
    // Four lines go in, 200 twice, so three come out, sorted, and the printed count is 3.
    QTest::newRow("merged, the count printed")
        << QStringList{merge, o, output, m1, m2} << QByteArray("3\n") << QByteArray("100\r\n200\r\n300\r\n")
        << QString() << 0;
    QTest::newRow("output after the files") << QStringList{merge, m2, o, output} << QByteArray("2\n")
                                            << QByteArray("100\r\n200\r\n") << QString() << 0;
    // m2.txt comes after the missing file and is not read: its 100 is absent and the count is 2.
    // What was read before the failure is still written, with status 1 to mark it as incomplete.
    QTest::newRow("unreadable file ends the list, the rest is written")
        << QStringList{merge, o, output, m1, QStringLiteral("missing.txt"), m2} << QByteArray("2\n")
        << QByteArray("200\r\n300\r\n") << QStringLiteral("Cannot open file missing.txt") << 1;
    // The missing folder is not created for the output, and no count is printed.
    QTest::newRow("output that cannot be created")
        << QStringList{merge, o, QStringLiteral("nofolder/merged.txt"), m1} << QByteArray() << none
        << QStringLiteral("Cannot create file nofolder/merged.txt") << 1;
    // The remaining rows are usage errors, which must be found before anything is written:
    // merged.txt stays absent.
    QTest::newRow("no output") << QStringList{merge, m1} << QByteArray() << none << QStringLiteral("Usage") << 2;
    QTest::newRow("-o without its file") << QStringList{merge, m1, o} << QByteArray() << none
                                         << QStringLiteral("Usage") << 2;
    QTest::newRow("no file") << QStringList{merge, o, output} << QByteArray() << none << QStringLiteral("Usage")
                             << 2;
    QTest::newRow("unknown option") << QStringList{merge, QStringLiteral("-u"), o, output, m1} << QByteArray()
                                    << none << QStringLiteral("Usage") << 2;
}

void TestCli::merge()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, merged);
    QFETCH(QString, err);
    QFETCH(int, status);

    const QString output = m_dir.filePath(QStringLiteral("merged.txt"));
    // An earlier row's result would otherwise pass for this row's, above all where no file is
    // expected. The return value is ignored because there may be nothing to remove.
    QFile::remove(output);
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(m_program, args);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);

    const QString errText = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.readAllStandardOutput(), out);
    if (err.isEmpty())
        QCOMPARE(errText, QString());
    else
        QVERIFY2(errText.contains(err), qPrintable(errText));
    QCOMPARE(process.exitCode(), status);
    QFile file(output);
    QCOMPARE(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>"), merged);
}

// harvelo-cli merge -o B.txt A.txt missing.txt B.txt: B.txt was to be read
// and was not, so it is not overwritten with A's lines.
void TestCli::mergeKeepsAnOutputNotRead()
{
    const QString b = m_dir.filePath(QStringLiteral("B.txt"));
    {
        // The inner scope closes the file, so its bytes are on disk before the tool runs.
        QFile file(b);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Deliberately unsorted: even a rewrite with the file's own lines would put b1 first and
        // fail the comparison at the end.
        QCOMPARE(file.write("b2\r\nb1\r\n"), 8);
    }
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(m_program, {QStringLiteral("merge"), QStringLiteral("-o"), QStringLiteral("B.txt"),
                              QStringLiteral("m1.txt"), QStringLiteral("missing.txt"), QStringLiteral("B.txt")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(QString::fromLocal8Bit(process.readAllStandardError()).contains(QStringLiteral("Cannot open file missing.txt")));
    // No count, because nothing was written; m1.txt was read before the failure, yet that is not
    // enough when the output is itself one of the unread sources.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QFile file(b);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("b2\r\nb1\r\n"));
}

// Run through the shell, which can hand over names that are not UTF-8
// (QProcess passes its arguments as UTF-8) and bound the memory. "$0" is
// the tool. The file `check` afterwards holds `checked` ("<missing>": no such
// file); `check` and every name are the system's bytes.
void TestCli::namesAndMemory_data()
{
    QTest::addColumn<QString>("script");
    // Standard output of the whole script, so it includes what the shell echoes after the tool has
    // ended.
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("check");
    QTest::addColumn<QByteArray>("checked");
    // Bytes and not text, because a message may repeat a name that does not decode.
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");

    const QByteArray none("<missing>");
    const QByteArray kept("kept\r\n"); // what existing.txt holds before each row
    // The shell's `printf` turns \377 into the byte 0xFF, which cannot occur in UTF-8. `exec` lets
    // the tool take the shell's place, so its status is the script's.
    QTest::newRow("source named in bytes")
        << QStringLiteral("exec \"$0\" extract \"$(printf 'src-\\377.txt')\"") << QByteArray("13900000009\n")
        << QByteArray("src-\xff.txt") << QByteArray("13900000009\r\n") << QByteArray() << 0;
    QTest::newRow("output named in bytes")
        << QStringLiteral("exec \"$0\" merge -o \"$(printf 'out-\\377.txt')\" \"$(printf 'src-\\377.txt')\"")
        << QByteArray("1\n") << QByteArray("out-\xff.txt") << QByteArray("13900000009\r\n") << QByteArray() << 0;
    // EF BF BD is U+FFFD, the character that decoding puts in place of the byte 0xFF. A tool that
    // took the name through a QString would create this file instead.
    QTest::newRow("not under the name Qt would make of it")
        << QStringLiteral("exec \"$0\" merge -o \"$(printf 'out-\\377.txt')\" m1.txt") << QByteArray("2\n")
        << QByteArray("out-\xef\xbf\xbd.txt") << none << QByteArray() << 0;
    // Nothing was read before the failure, so there is nothing to write. Going on would replace
    // existing.txt with an empty file.
    QTest::newRow("first source missing: the output is not emptied")
        << QStringLiteral("exec \"$0\" merge -o existing.txt \"$(printf 'missing-\\377.txt')\" m1.txt")
        << QByteArray() << QByteArray("existing.txt") << kept << QByteArray("Cannot open file missing-\xff.txt")
        << 1;
    QTest::newRow("first source missing: no output made")
        << QStringLiteral("exec \"$0\" merge -o new.txt missing.txt m1.txt") << QByteArray()
        << QByteArray("new.txt") << none << QByteArray("Cannot open file missing.txt") << 1;

    // A write that stops short (a limit on the file size stands in for a
    // full disk) names the output and the system's reason, and leaves the
    // output as it was.
    QTest::newRow("merge: the output cannot be written")
        << QStringLiteral("seq 10000000000 10000000200 > many.txt; trap '' XFSZ; ulimit -f 1; "
                          "exec \"$0\" merge -o existing.txt many.txt")
        << QByteArray() << QByteArray("existing.txt") << kept
        << QByteArray("harvelo-cli: existing.txt: cannot write: File too large") << 1;

    // Out of memory, as a limit on the address space gives it (or, built
    // with the address sanitizer, which needs that space, its own limit).
#if defined(__SANITIZE_ADDRESS__)
    const QString bound = QStringLiteral(
        "export ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=600\"; ");
#else
    // `ulimit -v` counts in KiB, so this is 1 GiB, and it holds for everything the shell starts
    // afterwards. The 4 GiB file below cannot fit into it.
    const QString bound = QStringLiteral("ulimit -v 1048576; ");
#endif
    // `tr` removes the line ends, so the line grows until memory runs out. The status of a
    // pipeline is that of its last command, here the tool, which reports 3.
    QTest::newRow("extract: one endless line")
        << bound + QStringLiteral("yes 1 | tr -d '\\n' | \"$0\" extract /dev/stdin") << QByteArray()
        << QByteArray("existing.txt") << kept << QByteArray("harvelo-cli: /dev/stdin: 内存不足 (out of memory)") << 3;
    // m1.txt holds no phone number, so the output comes from first.txt alone and shows that the
    // scan went on after the failure. The status still reports it.
    QTest::newRow("extract: the files before and after are scanned")
        << bound + QStringLiteral("yes 1 | tr -d '\\n' | \"$0\" extract m1.txt /dev/stdin first.txt")
        << QByteArray("13900000001\n15800000002\n") << QByteArray("existing.txt") << kept
        << QByteArray("harvelo-cli: /dev/stdin: 内存不足 (out of memory)") << 3;
    // A file bigger than the memory (sparse: no disk space taken).
    QTest::newRow("merge: a file bigger than the memory, the output kept")
        << QStringLiteral("rm -f huge.txt; truncate -s 4G huge.txt; ") + bound
               + QStringLiteral("\"$0\" merge -o existing.txt m1.txt huge.txt; s=$?; rm -f huge.txt; exit $s")
        << QByteArray() << QByteArray("existing.txt") << kept
        << QByteArray("harvelo-cli: huge.txt: 内存不足 (out of memory)") << 3;

    // What is no regular file is refused before anything is written, as the
    // window's import and merge refuse it: a FIFO without a writer would
    // hold the tool for ever (the timeout ends the row instead), an endless
    // device would fill the memory.
    const QByteArray notRegular = "不是普通文件，不能作为数据文件合并";
    // If `timeout` has to end the tool it returns 124, not the expected 1, so a hang fails the
    // row.
    QTest::newRow("merge: a FIFO refused, the output kept")
        << QStringLiteral("rm -f fifo.txt; mkfifo fifo.txt; exec timeout 20 \"$0\" merge -o existing.txt m1.txt fifo.txt")
        << QByteArray() << QByteArray("existing.txt") << kept << "fifo.txt " + notRegular << 1;
    // The memory bound and the timeout both apply, so a tool that did read the device would be
    // stopped by one of them.
    QTest::newRow("merge: an endless device refused, the output kept")
        << bound + QStringLiteral("exec timeout 20 \"$0\" merge -o existing.txt m1.txt /dev/zero") << QByteArray()
        << QByteArray("existing.txt") << kept << "/dev/zero " + notRegular << 1;
    // The same for the output, before anything is written: a pipe would be
    // replaced by a file its reader never sees, a device (root's /dev/null)
    // by a regular file. /dev/stdout and "-" are names like any other.
    QTest::newRow("merge: a FIFO as the output refused and left a FIFO")
        << QStringLiteral("rm -f out.fifo; mkfifo out.fifo; timeout 20 \"$0\" merge -o out.fifo m1.txt; s=$?; "
                          "test -p out.fifo && echo still a pipe; exit $s")
        << QByteArray("still a pipe\n") << QByteArray("existing.txt") << kept << "out.fifo " + notRegular << 1;
    // A socket's name as a program bound to it leaves it.
    ::unlink(QFile::encodeName(m_dir.filePath(QStringLiteral("out.sock"))).constData());
    // The row exists only where the socket could be made. This happens while the table is filled;
    // the script later finds the socket in the folder and checks that it is still one.
    if (makeSpecialFile(m_dir.filePath(QStringLiteral("out.sock")), QStringLiteral("socket")))
        QTest::newRow("merge: a socket as the output refused and left a socket")
            << QStringLiteral("\"$0\" merge -o out.sock m1.txt; s=$?; test -S out.sock && echo still a socket; exit $s")
            << QByteArray("still a socket\n") << QByteArray("existing.txt") << kept << "out.sock " + notRegular << 1;
    // `mkdir -p` succeeds whether or not the folder is there already.
    QTest::newRow("merge: a folder as the output refused")
        << QStringLiteral("mkdir -p outfolder; exec \"$0\" merge -o outfolder m1.txt") << QByteArray()
        << QByteArray("existing.txt") << kept << "outfolder " + notRegular << 1;
    // Standard output is the pipe that `QProcess` reads, and it must stay empty: the refusal goes
    // to standard error.
    QTest::newRow("merge: /dev/stdout (a pipe here) as the output refused")
        << QStringLiteral("exec \"$0\" merge -o /dev/stdout m1.txt") << QByteArray() << QByteArray("existing.txt")
        << kept << "/dev/stdout " + notRegular << 1;
    // The `./` keeps `rm` from taking the name as an option. The count on standard output and the
    // lines in the file show that the two were not mixed.
    QTest::newRow("merge: \"-\" is a file named -")
        << QStringLiteral("rm -f ./-; \"$0\" merge -o - m1.txt") << QByteArray("2\n") << QByteArray("-")
        << QByteArray("200\r\n300\r\n") << QByteArray() << 0;
    // Making a device node needs root, so other users do not get this row. The status is saved in
    // `s` because the test and the clean-up after it would replace it.
    if (::geteuid() == 0)
        QTest::newRow("merge: a device node like /dev/null as the output refused and left a device")
            << QStringLiteral("rm -f null.dev; mknod null.dev c 1 3; \"$0\" merge -o null.dev m1.txt; s=$?; "
                              "test -c null.dev && echo still a device; rm -f null.dev; exit $s")
            << QByteArray("still a device\n") << QByteArray("existing.txt") << kept << "null.dev " + notRegular << 1;
    QTest::newRow("merge: a folder refused, the output kept")
        << QStringLiteral("mkdir -p folder.txt; exec \"$0\" merge -o existing.txt m1.txt folder.txt") << QByteArray()
        << QByteArray("existing.txt") << kept << "folder.txt " + notRegular << 1;
}

// Prepares the files afresh, runs the row's script and then reads the file named by `check`. Names
// are handled as bytes through the C library, because a QString could not carry the byte 0xFF
// unchanged.
void TestCli::namesAndMemory()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, check);
    QFETCH(QByteArray, checked);
    QFETCH(QByteArray, err);
    QFETCH(int, status);

    const QByteArray dir = QFile::encodeName(m_dir.path()) + '/';
    // True only if the file was opened, written in full and closed without error. `fclose` is
    // called before `ok` is looked at, so a short write does not leave the file open, and a
    // failure to flush is noticed.
    const auto put = [](const QByteArray &name, const QByteArray &content) {
        std::FILE *f = std::fopen(name.constData(), "wb");
        const bool ok = f && std::fwrite(content.constData(), 1, size_t(content.size()), f) == size_t(content.size());
        return f && std::fclose(f) == 0 && ok;
    };
    // Returns the same "<missing>" that the rows expect for an absent file, so one comparison
    // covers both cases.
    const auto get = [](const QByteArray &name) {
        std::FILE *f = std::fopen(name.constData(), "rb");
        if (!f)
            return QByteArray("<missing>");
        QByteArray content;
        char block[4096];
        // `fread` returns 0 at the end of the file, which ends the loop; a shorter last block is
        // appended with its real length.
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            content.append(block, qsizetype(n));
        std::fclose(f);
        return content;
    };
    // Written before each row, as rows use existing.txt as their output and a failing one could
    // leave it changed for the next.
    QVERIFY(put(dir + "src-\xff.txt", "13900000009\r\n"));
    QVERIFY(put(dir + "existing.txt", "kept\r\n"));
    // These may be left from an earlier row: the row that writes to the byte name would otherwise
    // satisfy a later one. The result is ignored since a name may not exist.
    for (const char *name : {"out-\xff.txt", "out-\xef\xbf\xbd.txt", "new.txt"})
        std::remove(QByteArray(dir + name).constData());

    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // With `sh -c`, the argument after the script becomes `$0`; this is how the scripts get the
    // tool's path without quoting it into their text.
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, m_program});
    // Longer than in the other tests, because some rows have to fill the memory bound first and
    // some carry a timeout of their own.
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QByteArray errText = process.readAllStandardError();
    QCOMPARE(process.readAllStandardOutput(), out);
    if (err.isEmpty())
        QCOMPARE(errText, QByteArray());
    else
        QVERIFY2(errText.contains(err), errText.constData());
    QCOMPARE(process.exitCode(), status);
    // Checked for every row, also where the tool fails, since an output left untouched is part of
    // what is tested.
    QCOMPARE(get(dir + check), checked);
}

// Creates a main with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
