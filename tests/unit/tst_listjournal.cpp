// The result list's journal: what its bytes give back (every whole number
// before any damage, in order), and how it is written so that what reached
// the disk is never cut and never follows a torn line.
#include "files/ListJournal.h"

#include "support/FailingSyncs.h"
#include "support/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

using Numbers = QList<QByteArray>;
using Sources = QList<NumberSource>;
Q_DECLARE_METATYPE(NumberSource)

namespace {
const QByteArray A = "13800000001";
const QByteArray B = "15900000002";
const QByteArray C = "18600000003";
const QByteArray Address = "http://www.baidu.com/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=%CA%D6%BB%FA&pn=10&cl=3";
// 2027-01-02 09:05:07 here, whatever the zone.
qint64 foundAt()
{
    return QDateTime(QDate(2027, 1, 2), QTime(9, 5, 7)).toSecsSinceEpoch();
}
NumberSource phonePage2()
{
    return NumberSource{"\xca\xd6\xbb\xfa", 2, Address, foundAt()};
}
// Each number's source, row by row.
Sources sourcesOf(const NumberSources &sources)
{
    Sources out;
    for (qint32 row = 0; row < sources.rowCount(); ++row)
        out.append(sources.at(row));
    return out;
}
}

class TestListJournal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString journalPath() const { return m_dir.filePath(QStringLiteral("harvelo-journal.txt")); }

private slots:
    // Runs before each test function and each data row. A journal left by one test would otherwise
    // be recovered by the next.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // QDir::System is needed to list what is not a regular file, such as the FIFO and the link
        // to /dev/full made below.
        const QStringList left = QDir(m_dir.path()).entryList(QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &name : left) {
            const QString path = m_dir.filePath(name);
            // A link to a folder is removed as a link; removing recursively through it would empty
            // the folder it points to.
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Numbers>("numbers");
        QTest::addColumn<qint64>("wholeBytes");
        QTest::addColumn<qint64>("damagedLine");
        QTest::addColumn<bool>("onlyTornTail");

        QTest::newRow("empty") << QByteArray() << Numbers{} << qint64(0) << qint64(0) << false;
        QTest::newRow("lines ended by CR LF") << A + "\r\n" + B + "\r\n" << Numbers{A, B} << qint64(26) << qint64(0) << false;
        QTest::newRow("LF alone ends a line too") << A + "\n" + B + "\r\n" << Numbers{A, B} << qint64(25) << qint64(0) << false;
        QTest::newRow("fields after a tab are passed over")
            << A + "\t\xca\xd6\xbb\xfa 13\t20\r\n" + B + "\t\r\n" << Numbers{A, B} << qint64(38) << qint64(0) << false;
        QTest::newRow("a repeat is given back as listed") << A + "\r\n" + A + "\r\n" << Numbers{A, A} << qint64(26) << qint64(0) << false;
        QTest::newRow("torn last line: part of a number") << A + "\r\n1590000" << Numbers{A} << qint64(13) << qint64(2) << true;
        QTest::newRow("torn last line: the LF of its end missing") << A + "\r\n" + B + "\r" << Numbers{A} << qint64(13) << qint64(2) << true;
        QTest::newRow("torn last line: a field cut after the tab") << A + "\r\n" + B + "\tkey" << Numbers{A} << qint64(13) << qint64(2) << true;
        QTest::newRow("whole number without its line end counts as torn") << A + "\r\n" + B << Numbers{A} << qint64(13) << qint64(2) << true;
        QTest::newRow("a line of words stops the reading")
            << A + "\r\nnot a number\r\n" + B + "\r\n" << Numbers{A} << qint64(13) << qint64(2) << false;
        QTest::newRow("twelve digits are no number") << A + "\r\n" + B + "9\r\n" << Numbers{A} << qint64(13) << qint64(2) << false;
        QTest::newRow("a colon for the last digit is no number")
            << A + "\r\n1380013800:\r\n" << Numbers{A} << qint64(13) << qint64(2) << false;
        QTest::newRow("ten digits are no number") << B.left(10) + "\r\n" + A + "\r\n" << Numbers{} << qint64(0) << qint64(1) << false;
        QTest::newRow("an empty line is damage") << A + "\r\n\r\n" + B + "\r\n" << Numbers{A} << qint64(13) << qint64(2) << false;
        QTest::newRow("a blank before the number is damage") << " " + A + "\r\n" << Numbers{} << qint64(0) << qint64(1) << false;
        QTest::newRow("a byte-order mark is damage") << "\xef\xbb\xbf" + A + "\r\n" << Numbers{} << qint64(0) << qint64(1) << false;
        QTest::newRow("zero bytes from a lost block") << A + "\r\n" + QByteArray(8, '\0') << Numbers{A} << qint64(13) << qint64(2) << false;
        QTest::newRow("a torn tail longer than a number is damage")
            << A + "\r\n" + B + "12" << Numbers{A} << qint64(13) << qint64(2) << false;
    }

    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Numbers, numbers);
        QFETCH(qint64, wholeBytes);
        QFETCH(qint64, damagedLine);
        QFETCH(bool, onlyTornTail);
        const JournalContents contents = ParseJournal(bytes);
        QCOMPARE(contents.numbers, numbers);
        QCOMPARE(contents.wholeBytes, wholeBytes);
        QCOMPARE(contents.damagedLine, damagedLine);
        QCOMPARE(contents.onlyTornTail, onlyTornTail);
    }

    void sourceFieldsAfterTheNumber_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Numbers>("numbers");
        QTest::addColumn<Sources>("sources");
        QTest::addColumn<qint64>("damagedLine");
        const QByteArray fields = "\t\xca\xd6\xbb\xfa\t2\t" + Address + "\t2027-01-02 09:05:07";
        const NumberSource page = phonePage2();
        QTest::newRow("number, keyword, page, address, time")
            << A + fields + "\r\n" + B + fields + "\r\n" << Numbers{A, B} << Sources{page, page} << qint64(0);
        QTest::newRow("= is the source of the line before")
            << A + fields + "\r\n" + B + "\t=\r\n" + C + "\t=\r\n" << Numbers{A, B, C} << Sources{page, page, page}
            << qint64(0);
        QTest::newRow("= after a line without a source has none")
            << A + "\r\n" + B + "\t=\r\n" << Numbers{A, B} << Sources{{}, {}} << qint64(0);
        QTest::newRow("= on the first line has nothing to point to") << A + "\t=\r\n" << Numbers{A} << Sources{{}}
                                                                     << qint64(0);
        QTest::newRow("torn after the =") << A + fields + "\r\n" + B + "\t=" << Numbers{A} << Sources{page} << qint64(2);
        QTest::newRow("an older journal: numbers alone")
            << A + "\r\n" + B + "\r\n" << Numbers{A, B} << Sources{{}, {}} << qint64(0);
        QTest::newRow("an older journal continued by this version")
            << A + "\r\n" + B + fields + "\r\n" << Numbers{A, B} << Sources{{}, page} << qint64(0);
        QTest::newRow("a torn source field: the line is cut, the lines before stay")
            << A + fields + "\r\n" + B + fields.left(9) << Numbers{A} << Sources{page} << qint64(2);
        QTest::newRow("torn in the time") << A + fields + "\r\n" + B + fields.chopped(3) << Numbers{A} << Sources{page}
                                          << qint64(2);
        QTest::newRow("escaped tab, CR, LF and backslash in the keyword")
            << A + "\ta\\tb\\r\\nc\\\\d\\x\t1\thttp://h/?pn=0\t2027-01-02 09:05:07\r\n" << Numbers{A}
            << Sources{NumberSource{"a\tb\r\nc\\d\\x", 1, "http://h/?pn=0", foundAt()}} << qint64(0);
        // 0x5C is the second byte of "誠" in GBK: written as "\\", it reads back.
        QTest::newRow("a GBK character ending in a backslash byte")
            << A + "\t\xd5\\\\\t1\tu\t2027-01-02 09:05:07\r\n" << Numbers{A}
            << Sources{NumberSource{"\xd5\\", 1, "u", foundAt()}} << qint64(0);
        QTest::newRow("a later version's field after the time is passed over")
            << A + fields + "\textra\r\n" << Numbers{A} << Sources{page} << qint64(0);
        QTest::newRow("a time that does not read leaves the rest")
            << A + "\tk\t1\tu\tyesterday\r\n" << Numbers{A} << Sources{NumberSource{"k", 1, "u", 0}} << qint64(0);
        QTest::newRow("no time field at all") << A + "\tk\t1\tu\r\n" << Numbers{A}
                                              << Sources{NumberSource{"k", 1, "u", 0}} << qint64(0);
        // Fields that do not read cost the source, never the number.
        QTest::newRow("a page that is no number keeps the number")
            << A + "\tk\tx\tu\t2027-01-02 09:05:07\r\n" + B + fields + "\r\n" << Numbers{A, B} << Sources{{}, page}
            << qint64(0);
        QTest::newRow("page 0 is no page") << A + "\tk\t0\tu\r\n" << Numbers{A} << Sources{{}} << qint64(0);
        QTest::newRow("a page with a leading zero is no page") << A + "\tk\t05\tu\r\n" << Numbers{A} << Sources{{}} << qint64(0);
        // Never written so, as a backslash of a field is always escaped: what
        // a damaged line may hold, read without looking past the field.
        QTest::newRow("fields ending in a lone backslash")
            << A + "\tk\\\t1\tu\\\r\n" << Numbers{A} << Sources{NumberSource{"k\\", 1, "u\\", 0}} << qint64(0);
        QTest::newRow("too few fields keep the number") << A + "\tk\t1\r\n" << Numbers{A} << Sources{{}} << qint64(0);
        QTest::newRow("the lines of two pages")
            << A + fields + "\r\n" + B + "\tk2\t1\thttp://h/?pn=0\t2027-01-02 09:05:07\r\n" + C + fields + "\r\n"
            << Numbers{A, B, C} << Sources{page, NumberSource{"k2", 1, "http://h/?pn=0", foundAt()}, page} << qint64(0);
    }

    void sourceFieldsAfterTheNumber()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Numbers, numbers);
        QFETCH(Sources, sources);
        QFETCH(qint64, damagedLine);
        const JournalContents contents = ParseJournal(bytes);
        QCOMPARE(contents.numbers, numbers);
        QCOMPARE(sourcesOf(contents.sources), sources);
        QCOMPARE(contents.damagedLine, damagedLine);
    }

    void linesCarryTheirSource_data()
    {
        QTest::addColumn<NumberSource>("source");
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("a page found by a run")
            << phonePage2() << A + "\t\xca\xd6\xbb\xfa\t2\t" + Address + "\t2027-01-02 09:05:07\r\n" + B + "\t=\r\n";
        QTest::newRow("a keyword with a tab, CR LF and a backslash stays on its line")
            << NumberSource{"a\tb\r\n\\", 1, "u", foundAt()}
            << A + "\ta\\tb\\r\\n\\\\\t1\tu\t2027-01-02 09:05:07\r\n" + B + "\t=\r\n";
        QTest::newRow("a keyword that is \"=\" itself")
            << NumberSource{"=", 1, "u", foundAt()} << A + "\t=\t1\tu\t2027-01-02 09:05:07\r\n" + B + "\t=\r\n";
        QTest::newRow("no source: the numbers alone, as before") << NumberSource{} << A + "\r\n" + B + "\r\n";
    }

    void linesCarryTheirSource()
    {
        QFETCH(NumberSource, source);
        QFETCH(QByteArray, lines);
        QCOMPARE(JournalLines({A, B}, source), lines);
        const JournalContents back = ParseJournal(lines);
        QCOMPARE(back.numbers, (Numbers{A, B}));
        QCOMPARE(sourcesOf(back.sources), (Sources{source, source}));
    }

    void sourcesComeBackAfterARestart()
    {
        const NumberSource second{"k2", 1, "http://h/baidu?word=k2&pn=0&cl=3", foundAt() + 60};
        {
            ListJournal journal(journalPath());
            journal.recover();
            QVERIFY(journal.append({A, B}, phonePage2()));
            QVERIFY(journal.append({C}, second));
            QVERIFY(journal.append({A}));
        }
        const ListJournal::Recovery recovery = ListJournal(journalPath()).recover();
        QCOMPARE(recovery.numbers, (Numbers{A, B, C, A}));
        QCOMPARE(sourcesOf(recovery.sources), (Sources{phonePage2(), phonePage2(), second, {}}));
        QCOMPARE(recovery.damagedLine, qint64(0));
    }

    void fileName_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("journal");
        QTest::newRow("the program's own name") << QByteArray("harvelo.ini") << QByteArray("harvelo-journal.txt");
        QTest::newRow("a renamed copy keeps its own journal") << QByteArray("harvelo2.ini") << QByteArray("harvelo2-journal.txt");
        // The name ends in "ini" but has no dot before it, so nothing is taken off and the ending
        // is added to the full name.
        QTest::newRow("a name without .ini") << QByteArray("tini") << QByteArray("tini-journal.txt");
    }

    void fileName()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, journal);
        QCOMPARE(ListJournalFileName(settings), journal);
    }

    void pagesComeBackInOrderAfterARestart()
    {
        {
            // The block ends this journal's life before the second one opens the same file, as a
            // restart would.
            ListJournal journal(journalPath());
            // No file exists yet, which is simply an empty list.
            QVERIFY(journal.recover().numbers.isEmpty());
            QVERIFY(journal.append({A, B}));
            QVERIFY(journal.append({C}));
            QVERIFY(journal.append({A}));
        }
        QCOMPARE(fileBytes(journalPath()), A + "\r\n" + B + "\r\n" + C + "\r\n" + A + "\r\n");
        ListJournal again(journalPath());
        const ListJournal::Recovery recovery = again.recover();
        QCOMPARE(recovery.numbers, (Numbers{A, B, C, A}));
        QCOMPARE(recovery.damagedLine, qint64(0));
        QVERIFY(recovery.damagedCopy.isEmpty());
        QVERIFY(recovery.error.isEmpty());
    }

    void tornTailIsCutSoTheNextPageFollowsWholeLines()
    {
        // 13 whole bytes and 7 torn ones; recover has to bring the file back to 13.
        QVERIFY(writeBytes(journalPath(), A + "\r\n1590000"));
        ListJournal journal(journalPath());
        const ListJournal::Recovery recovery = journal.recover();
        QCOMPARE(recovery.numbers, Numbers{A});
        QCOMPARE(recovery.damagedLine, qint64(2));
        // A half-written number hides nothing: no copy is kept of it.
        QVERIFY(recovery.damagedCopy.isEmpty());
        QCOMPARE(fileBytes(journalPath()), A + "\r\n");
        QVERIFY(journal.append({C}));
        // Without the cut, "1590000" and C would run into one line that reads as damage.
        QCOMPARE(ParseJournal(fileBytes(journalPath())).numbers, (Numbers{A, C}));
    }

    void damageThatHidesMoreIsKeptAsItWasBeforeTheCut()
    {
        const QByteArray damaged = A + "\r\n\xff\xfe garbled\r\n" + B + "\r\n";
        QVERIFY(writeBytes(journalPath(), damaged));
        ListJournal journal(journalPath());
        ListJournal::Recovery recovery = journal.recover();
        QCOMPARE(recovery.numbers, Numbers{A});
        QCOMPARE(recovery.damagedLine, qint64(2));
        QCOMPARE(recovery.damagedCopy, m_dir.filePath(QStringLiteral("harvelo-journal-damaged.txt")));
        QCOMPARE(fileBytes(recovery.damagedCopy), damaged);
        QCOMPARE(fileBytes(journalPath()), A + "\r\n");

        // A second damaged journal does not take the first one's copy.
        QVERIFY(writeBytes(journalPath(), "x\r\n"));
        // The whole part is empty here, so the journal is cut to nothing. The copy takes the next
        // free name because the first one is in use.
        recovery = ListJournal(journalPath()).recover();
        QCOMPARE(recovery.damagedCopy, m_dir.filePath(QStringLiteral("harvelo-journal-damaged-2.txt")));
        QCOMPARE(fileBytes(m_dir.filePath(QStringLiteral("harvelo-journal-damaged.txt"))), damaged);
        QCOMPARE(fileBytes(recovery.damagedCopy), QByteArray("x\r\n"));
    }

    // A journal read piece by piece, as the start-up reads one from the
    // disk, gives what it gives read whole, wherever the pieces end: in a
    // number, between CR and LF, inside a page's source, or in the damage.
    void readInPiecesGivesWhatItGivesWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray fields = "\t\xca\xd6\xbb\xfa\t2\t" + Address + "\t2027-01-02 09:05:07";
        QTest::newRow("pages with their sources") << A + fields + "\r\n" + B + "\t=\r\n" + C + "\tk\t1\tu\r\n" + A + "\t=\r\n";
        QTest::newRow("an older journal continued by this version") << A + "\r\n" + B + "\n" + C + fields + "\r\n";
        QTest::newRow("torn in the last number") << A + fields + "\r\n" + B + "\t=\r\n1860000";
        QTest::newRow("torn between CR and LF") << A + "\r\n" + B + "\r";
        QTest::newRow("torn in the source") << A + "\r\n" + B + fields.left(20);
        QTest::newRow("damage in the middle") << A + fields + "\r\n\xff\xfe garbled\r\n" + B + "\r\n";
        QTest::newRow("a line of twelve digits") << A + "\r\n" + B + "9\r\n" + C + "\r\n";
        QTest::newRow("damage in the last line, never ended") << A + "\r\n" + B + "12";
        QTest::newRow("a number then junk, never ended") << A + "\r\n" + B + "x and more";
    }

    void readInPiecesGivesWhatItGivesWhole()
    {
        QFETCH(QByteArray, bytes);
        const JournalContents whole = ParseJournal(bytes);
        // Every way of cutting in two, and pieces of one to five bytes.
        QList<QList<qsizetype>> cuts;
        for (qsizetype at = 0; at <= bytes.size(); ++at)
            cuts.append({at, bytes.size()});
        for (qsizetype size = 1; size <= 5; ++size) {
            QList<qsizetype> ends;
            for (qsizetype end = size; end < bytes.size() + size; end += size)
                ends.append(std::min(end, bytes.size()));
            cuts.append(ends);
        }
        for (const QList<qsizetype> &ends : cuts) {
            JournalReader reader;
            QByteArray held;
            QByteArray numbers;
            Sources sources;
            qsizetype from = 0;
            for (const qsizetype end : ends) {
                held += bytes.mid(from, end - from);
                from = end;
                held.remove(0, reader.read(held));
                // The batch taken between pieces, as the window takes them.
                numbers += reader.takeNumbers();
                sources += sourcesOf(reader.takeSources());
                if (reader.damaged())
                    break;
            }
            reader.finish(held);
            QByteArray where = "pieces ending at";
            for (const qsizetype end : ends)
                where += ' ' + QByteArray::number(end);
            QVERIFY2(numbers == whole.numbers.join(), where.constData());
            QVERIFY2(sources == sourcesOf(whole.sources), where.constData());
            QVERIFY2(reader.wholeBytes() == whole.wholeBytes, where.constData());
            QVERIFY2(reader.damagedLine() == whole.damagedLine, where.constData());
            QVERIFY2(reader.onlyTornTail() == whole.onlyTornTail, where.constData());
        }
    }

    // A damaged journal too big to copy whole keeps, beside it, what it
    // loses to the cut: the damaged line and all after it. Nothing of it is
    // lost, and nothing the journal keeps is written twice.
    void aBigDamagedJournalKeepsItsDamagedPartAside()
    {
        QByteArray head = A + "\r\n" + B + "\r\n";
        const QByteArray damage = "\xff\xfe garbled\r\n" + C + "\r\n";
        {
            QFile file(journalPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(head + damage) == head.size() + damage.size());
            // The rest is a hole of zeros: never read, only copied.
            QVERIFY(file.resize(ListJournal::WholeCopyLimit + 1));
        }
        QByteArray tail = damage;
        tail.resize(ListJournal::WholeCopyLimit + 1 - head.size(), '\0');
        ListJournal journal(journalPath());
        QList<qint64> progress;
        const ListJournal::Recovery recovery = journal.recover(
            [&](QByteArray numbers, NumberSources, qint64 bytesRead, qint64 size) {
                QCOMPARE(numbers, A + B);
                QCOMPARE(size, ListJournal::WholeCopyLimit + 1);
                progress.append(bytesRead);
            });
        QCOMPARE(progress.size(), 1);
        QCOMPARE(recovery.damagedLine, qint64(3));
        QVERIFY(recovery.damagedCopyIsPart);
        QCOMPARE(recovery.damagedCopy, m_dir.filePath(QStringLiteral("harvelo-journal-damaged.txt")));
        QCOMPARE(QFileInfo(recovery.damagedCopy).size(), qint64(tail.size()));
        QVERIFY(fileBytes(recovery.damagedCopy) == tail);
        QCOMPARE(fileBytes(journalPath()), head);
        QVERIFY(journal.append({C}));
        QCOMPARE(ParseJournal(fileBytes(journalPath())).numbers, (Numbers{A, B, C}));
    }

    void whatAFailedWriteLeftIsCutBeforeTheNextPage()
    {
        ListJournal journal(journalPath());
        journal.recover();
        QVERIFY(journal.append({A}));
        // As a write the disk took only part of.
        QFile file(journalPath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("18600");
        // Closing flushes QFile's buffer. Without it the five bytes might reach the file only
        // after the append.
        file.close();
        // The journal was not told of the stray bytes. It must bring the file from 18 bytes back
        // to the 13 it knows to be whole, or B would continue the line "18600".
        QVERIFY(journal.append({B}));
        QCOMPARE(fileBytes(journalPath()), A + "\r\n" + B + "\r\n");
    }

    // A file size limit lets the system take only part of a page's write.
    void aWriteCutShortLeavesNoTornTail()
    {
        ListJournal journal(journalPath());
        journal.recover();
        QVERIFY(journal.append({A}));
        struct rlimit was;
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &was) == 0);
        const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = was;
        limit.rlim_cur = 20;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        const bool written = journal.append({B});
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &was) == 0);
        std::signal(SIGXFSZ, ignored);
        QVERIFY(!written);
        QCOMPARE(fileBytes(journalPath()), A + "\r\n");
        QVERIFY(journal.append({C}));
        QCOMPARE(fileBytes(journalPath()), A + "\r\n" + B + "\r\n" + C + "\r\n");
    }

    void pagesTheDiskRefusedGoOutAheadOfTheNextPage()
    {
        const QString folder = m_dir.filePath(QStringLiteral("gone"));
        // The folder does not exist yet, so the file cannot be created and both appends fail.
        ListJournal journal(folder + QStringLiteral("/harvelo-journal.txt"));
        journal.recover();
        QVERIFY(!journal.append({A}));
        QVERIFY(!journal.errorString().isEmpty());
        QVERIFY(!journal.append({B}));
        // Two refused pages of 13 bytes wait in order. The next append that succeeds writes them
        // ahead of its own page and clears the error text.
        QCOMPARE(journal.pendingBytes(), qsizetype(26));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(journal.append({C}));
        QCOMPARE(journal.pendingBytes(), qsizetype(0));
        QVERIFY(journal.errorString().isEmpty());
        QCOMPARE(fileBytes(journal.path()), A + "\r\n" + B + "\r\n" + C + "\r\n");
    }

    // A page counts as kept once the disk has it: its lines synced, and the
    // journal's entry in its folder too where the page made the file. A
    // sync the system refuses is a failure to tell the user of. Lines
    // refused wait, and go out whole with the next page; lines synced stay
    // in a folder that could not be, whose sync the next page tries again.
    void pagesReachTheDisk_data()
    {
        QTest::addColumn<int>("failing");
        QTest::addColumn<bool>("existed"); // the journal was there before the page
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("waits"); // the page's lines wait for the next page
        QTest::addColumn<int>("fileSyncs");
        QTest::addColumn<int>("folderSyncs");
        using F = FailingSyncs::Failing;
        QTest::newRow("a new journal: its lines and its folder") << int(F::Nothing) << false << true << false << 1 << 1;
        QTest::newRow("a journal there before: its lines") << int(F::Nothing) << true << true << false << 1 << 0;
        QTest::newRow("lines refused") << int(F::FileSync) << true << false << true << 1 << 0;
        QTest::newRow("lines of a new journal refused") << int(F::FileSync) << false << false << true << 1 << 0;
        QTest::newRow("a folder that cannot be opened") << int(F::FolderOpen) << false << false << false << 1 << 0;
        QTest::newRow("a folder's entries refused") << int(F::FolderSync) << false << false << false << 1 << 1;
    }
    void pagesReachTheDisk()
    {
#ifdef HARVELO_CAN_FAIL_SYNCS
        QFETCH(int, failing);
        QFETCH(bool, existed);
        QFETCH(bool, kept);
        QFETCH(bool, waits);
        QFETCH(int, fileSyncs);
        QFETCH(int, folderSyncs);
        if (existed)
            QVERIFY(writeBytes(journalPath(), A + "\r\n"));
        ListJournal journal(journalPath());
        journal.recover();
        {
            const SyncWatch watch{FailingSyncs::Failing(failing)};
            QCOMPARE(journal.append({B}), kept);
            QCOMPARE(FailingSyncs::fileSyncs, fileSyncs);
            QCOMPARE(FailingSyncs::folderSyncs, folderSyncs);
        }
        QCOMPARE(journal.errorString().isEmpty(), kept);
        QCOMPARE(journal.pendingBytes(), qsizetype(waits ? 13 : 0));
        QCOMPARE(fileBytes(journalPath()), (existed ? A + "\r\n" : QByteArray()) + (waits ? QByteArray() : B + "\r\n"));

        // The disk takes the next page: what waited goes out with it, and
        // a journal this object made gets its folder entry synced now.
        const SyncWatch watch;
        QVERIFY(journal.append({C}));
        QCOMPARE(FailingSyncs::fileSyncs, 1);
        QCOMPARE(FailingSyncs::folderSyncs, !existed && !kept ? 1 : 0);
        QVERIFY(journal.errorString().isEmpty());
        QCOMPARE(ListJournal(journalPath()).recover().numbers, (existed ? Numbers{A, B, C} : Numbers{B, C}));
#else
        QSKIP("needs the C library's fdatasync, fsync and open to stand in for");
#endif
    }

    // Emptying the journal with the list, and cutting a torn last line at
    // the start, are done only once synced too.
    void cutsReachTheDisk_data()
    {
        QTest::addColumn<bool>("emptying"); // else the cut of a torn line
        QTest::newRow("emptying refused") << true;
        QTest::newRow("the cut of a torn line refused") << false;
    }
    void cutsReachTheDisk()
    {
#ifdef HARVELO_CAN_FAIL_SYNCS
        QFETCH(bool, emptying);
        QVERIFY(writeBytes(journalPath(), A + "\r\n" + (emptying ? QByteArray() : B.left(4))));
        ListJournal journal(journalPath());
        if (emptying)
            QVERIFY(journal.recover().error.isEmpty());
        const SyncWatch watch{FailingSyncs::Failing::FileSync};
        if (emptying) {
            QVERIFY(!journal.clear());
            QVERIFY(!journal.errorString().isEmpty());
        } else {
            QVERIFY(!journal.recover().error.isEmpty());
        }
        QCOMPARE(FailingSyncs::fileSyncs, 1);
#else
        QSKIP("needs the C library's fdatasync, fsync and open to stand in for");
#endif
    }

    // The disk refuses the page: the journal is never a device (a link to
    // /dev/full is not followed), so the refusal comes from the system's
    // limit on a file's size, which the write meets as a full disk.
    void aFullDiskIsReportedAndLeavesNothingPending()
    {
        ListJournal journal(journalPath());
        QVERIFY(journal.recover().numbers.isEmpty());
        struct rlimit before;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = 0;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool appended = journal.append({A});
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!appended);
        QCOMPARE(journal.errorString(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(journal.pendingBytes(), qsizetype(13));
        // Cut back to its whole lines: none.
        QCOMPARE(fileBytes(journalPath()), QByteArray());
        // Emptying the list drops what was waiting: it is no longer listed.
        journal.clear();
        QCOMPARE(journal.pendingBytes(), qsizetype(0));
    }

    void emptyingTheListEmptiesTheJournalAndWhatWaited()
    {
        ListJournal journal(journalPath());
        journal.recover();
        QVERIFY(journal.append({A, B}));
        QVERIFY(journal.clear());
        // The file stays in place with no bytes in it, unlike after discard, which removes it.
        QCOMPARE(fileBytes(journalPath()), QByteArray());
        QVERIFY(journal.append({C}));
        QCOMPARE(fileBytes(journalPath()), C + "\r\n");
        QVERIFY(ListJournal(journalPath()).recover().numbers == Numbers{C});
    }

    void aCleanEndLeavesNothingToRestore()
    {
        ListJournal journal(journalPath());
        journal.recover();
        QVERIFY(journal.append({A}));
        QVERIFY(journal.discard());
        QVERIFY(!QFileInfo::exists(journalPath()));
        // A missing journal is the normal state after a clean end, so it is neither damage nor an
        // error.
        const ListJournal::Recovery recovery = ListJournal(journalPath()).recover();
        QVERIFY(recovery.numbers.isEmpty());
        QCOMPARE(recovery.damagedLine, qint64(0));
        QVERIFY(recovery.error.isEmpty());
    }

    void aJournalNotReadYetIsAppendedToNeverCut()
    {
        QVERIFY(writeBytes(journalPath(), A + "\r\n"));
        ListJournal journal(journalPath());
        // Without recover the journal has not learnt how much of the file is whole. Treating that
        // as zero would wipe A, so the page only goes on the end.
        QVERIFY(journal.append({B}));
        QCOMPARE(fileBytes(journalPath()), A + "\r\n" + B + "\r\n");
    }

    void aPipeInTheJournalsPlaceDoesNotHoldUpTheStart()
    {
        // Nothing ever writes to this FIFO, so the test's coming to an end is itself the main
        // check.
        QVERIFY(::mkfifo(QFile::encodeName(journalPath()).constData(), 0600) == 0);
        // Opened as a plain file, a FIFO would wait for a writer for ever.
        const ListJournal::Recovery recovery = ListJournal(journalPath()).recover();
        QVERIFY(recovery.numbers.isEmpty());
    }
};

// No GUI application is made; the journal needs only files.
QTEST_GUILESS_MAIN(TestListJournal)
#include "tst_listjournal.moc"
