// The result list's journal: what its bytes give back (every whole number
// before any damage, in order), and how it is written so that what reached
// the disk is never cut and never follows a torn line.
#include "files/ListJournal.h"

#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using Numbers = QList<QByteArray>;

namespace {
// Eleven digits each, so a plain line with CR LF takes 13 bytes. The byte counts in the tests
// below are built from that 13.
const QByteArray A = "13800000001";
const QByteArray B = "15900000002";
const QByteArray C = "18600000003";
}

// ParseJournal is tested alone on byte strings first. The later tests drive ListJournal through
// real files: recover reads what is there and cuts damage off, append adds a page or keeps it
// pending when the write fails, clear empties the file and discard removes it. A second
// ListJournal on the same path stands for the next start of the program.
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
        // Length of the part before the first damage, which is where the file may be cut.
        QTest::addColumn<qint64>("wholeBytes");
        // Counted from 1; 0 means that no line is damaged.
        QTest::addColumn<qint64>("damagedLine");
        // True only when the damage is an unended last line that could be the beginning of a good
        // one, so nothing but that line is lost.
        QTest::addColumn<bool>("onlyTornTail");

        QTest::newRow("empty") << QByteArray() << Numbers{} << qint64(0) << qint64(0) << false;
        QTest::newRow("lines ended by CR LF") << A + "\r\n" + B + "\r\n" << Numbers{A, B} << qint64(26) << qint64(0) << false;
        // 11 + 1 for the first line and 11 + 2 for the second give 25.
        QTest::newRow("LF alone ends a line too") << A + "\n" + B + "\r\n" << Numbers{A, B} << qint64(25) << qint64(0) << false;
        // The first line is 11 + 1 + 4 + 3 + 1 + 2 + 2 = 24 bytes and the second 11 + 1 + 2 = 14,
        // together 38. The number ends at the first tab, even when nothing follows it.
        QTest::newRow("fields after a tab are passed over")
            << A + "\t\xca\xd6\xbb\xfa 13\t20\r\n" + B + "\t\r\n" << Numbers{A, B} << qint64(38) << qint64(0) << false;
        QTest::newRow("a repeat is given back as listed") << A + "\r\n" + A + "\r\n" << Numbers{A, A} << qint64(26) << qint64(0) << false;
        QTest::newRow("torn last line: part of a number") << A + "\r\n1590000" << Numbers{A} << qint64(13) << qint64(2) << true;
        // A CR alone does not end a line, so B is not given back although all its digits are
        // there.
        QTest::newRow("torn last line: the LF of its end missing") << A + "\r\n" + B + "\r" << Numbers{A} << qint64(13) << qint64(2) << true;
        QTest::newRow("torn last line: a field cut after the tab") << A + "\r\n" + B + "\tkey" << Numbers{A} << qint64(13) << qint64(2) << true;
        // If the unended number were counted as whole, the next one appended would land on the
        // same line.
        QTest::newRow("whole number without its line end counts as torn") << A + "\r\n" + B << Numbers{A} << qint64(13) << qint64(2) << true;
        // Reading stops at the first damaged line: B is whole but stands behind it and is not
        // given back. That makes this more than a torn tail.
        QTest::newRow("a line of words stops the reading")
            << A + "\r\nnot a number\r\n" + B + "\r\n" << Numbers{A} << qint64(13) << qint64(2) << false;
        QTest::newRow("twelve digits are no number") << A + "\r\n" + B + "9\r\n" << Numbers{A} << qint64(13) << qint64(2) << false;
        QTest::newRow("ten digits are no number") << B.left(10) + "\r\n" + A + "\r\n" << Numbers{} << qint64(0) << qint64(1) << false;
        QTest::newRow("an empty line is damage") << A + "\r\n\r\n" + B + "\r\n" << Numbers{A} << qint64(13) << qint64(2) << false;
        QTest::newRow("a blank before the number is damage") << " " + A + "\r\n" << Numbers{} << qint64(0) << qint64(1) << false;
        QTest::newRow("a byte-order mark is damage") << "\xef\xbb\xbf" + A + "\r\n" << Numbers{} << qint64(0) << qint64(1) << false;
        // These bytes have no line end either, but a zero byte cannot begin a number, so it is not
        // taken for a torn tail.
        QTest::newRow("zero bytes from a lost block") << A + "\r\n" + QByteArray(8, '\0') << Numbers{A} << qint64(13) << qint64(2) << false;
        // Thirteen digits without an end cannot be part of an eleven-digit number, so length alone
        // rules out a torn tail.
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

    void aFullDiskIsReportedAndLeavesNothingPending_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("no space left") << QStringLiteral("/dev/full");
    }

    void aFullDiskIsReportedAndLeavesNothingPending()
    {
        QFETCH(QString, target);
        if (!QFileInfo::exists(target))
            QSKIP("this system has no /dev/full");
        // The journal's path becomes a link to the device, where each write fails with ENOSPC.
        QVERIFY(QFile::link(target, journalPath()));
        ListJournal journal(journalPath());
        // Reading /dev/full yields zero bytes without end, so recover must not try to read up to
        // an end of file.
        QVERIFY(journal.recover().numbers.isEmpty());
        QVERIFY(!journal.append({A}));
        QCOMPARE(journal.errorString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        // The refused page is still waiting: one line of 13 bytes.
        QCOMPARE(journal.pendingBytes(), qsizetype(13));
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
