// The result list's journal through the real window: a page's numbers are on
// the disk before the next page is asked for, the list comes back after an
// end that was no 退出 (with 去重 knowing it), emptying the list empties the
// journal, 退出 leaves nothing to restore, and a journal that cannot be
// written is said without stopping the run. A scripted browser stands in
// for the web engine; the test calls the tick itself.
#include "support/Files.h"
#include "support/ScriptedBrowser.h"

#include "app/MainWindow.h"
#include "app/NumberListView.h"
#include "app/NumberListModel.h"
#include "app/ResultJournal.h"
#include "base/AnsiText.h"
#include "files/ListJournal.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "search/SearchSession.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using Numbers = QList<QByteArray>;
Q_DECLARE_METATYPE(NumberSource)

namespace {

const QByteArray A = "13900000001";
const QByteArray B = "15800000002";
const QByteArray C = "18600000003";
// The line that sends the run to another page of the same keyword. A page without it ends the
// keyword.
const QString Next = QStringLiteral("上一页 1 2 3 下一页>\r\n");

// The bytes a journal must hold for these numbers: one a line, each closed by CR LF, the last one
// too. Two numbers of eleven digits give 26 bytes, an empty list gives none.
QByteArray lines(const Numbers &numbers)
{
    QByteArray out;
    for (const QByteArray &n : numbers)
        out += n + "\r\n";
    return out;
}

struct Harness
{
    // Declared first and so destroyed last: the folder is still there while the window closes.
    QTemporaryDir dir;
    ScriptedBrowser *browser = nullptr;
    std::unique_ptr<MainWindow> w;
    QList<Dialogs::Request> shown;
    Dialogs::Answer::Button exitAnswer = Dialogs::Answer::Yes;
    QString importFile;

    Harness()
    {
        Dialogs::setHook([this](const Dialogs::Request &r) {
            shown.append(r);
            Dialogs::Answer a;
            if (r.kind == Dialogs::Request::Input)
                a.value = QStringLiteral("0");
            if (r.kind == Dialogs::Request::Confirmation)
                a.button = exitAnswer;
            if (r.kind == Dialogs::Request::OpenFile)
                a.files = {importFile};
            // The user lets the unsaved list go; keeping it is tested with the question.
            if (r.kind == Dialogs::Request::SaveOrDiscard)
                a.button = Dialogs::Answer::No;
            return a;
        });
    }
    ~Harness() { Dialogs::setHook({}); }

    QString journalPath() const { return dir.filePath(QStringLiteral("harvelo-journal.txt")); }

    // The journal is read aside: the window comes up before it is done,
    // and open() waits for it unless told not to.
    void open(bool waitForTheJournal = true)
    {
        WindowEnvironment env = scriptedEnvironment(browser, dir.path());
        env.keepListJournal = true;
        w = std::make_unique<MainWindow>(env);
        if (waitForTheJournal)
            QTRY_VERIFY(w->journal && !w->journal->isRestoring());
    }
    void search(const Numbers &keywords)
    {
        w->run().KeywordList = keywords;
        w->searchButton->click();
    }
    void tick() { runGuarded([this] { w->session->tick(); }); }
    Numbers listed() const { return w->resultModel->numbers(); }
    // The numbers the journal holds, without the sources after them.
    Numbers journaled() const { return ParseJournal(fileBytes(journalPath())).numbers; }
    QStringList warnings() const
    {
        QStringList out;
        for (const auto &r : shown)
            if (r.kind == Dialogs::Request::Warning)
                out << r.text;
        return out;
    }
};

} // namespace

class TestResultJournal : public QObject
{
    Q_OBJECT

private slots:
    void eachPageIsOnTheDiskBeforeTheNextPageIsAskedFor()
    {
        Harness h;
        h.open();
        QList<Numbers> journalAtRequest;
        h.browser->navigating = [&](const QString &) { journalAtRequest.append(h.journaled()); };
        h.browser->pageText = QString((QStringLiteral("电话 ") + QLatin1String(A) + QStringLiteral(" 与 ") + QLatin1String(B) + QStringLiteral("\r\n")) + Next);
        h.search({"k1", "k2"});
        h.tick();
        h.browser->pageText = (QStringLiteral("手机 ") + QLatin1String(C) + QStringLiteral("\r\n")); // no next page: the next keyword
        h.tick();
        h.browser->pageText = QString((QStringLiteral("又是 ") + QLatin1String(A) + QStringLiteral("\r\n")));
        h.tick();

        QCOMPARE(h.listed(), (Numbers{A, B, C, A}));
        QCOMPARE(journalAtRequest, (QList<Numbers>{{}, {A, B}, {A, B, C}}));
        QCOMPARE(h.journaled(), (Numbers{A, B, C, A}));
    }

    void listComesBackAndRepeatsStaySuppressed_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<bool>("dedupe");
        QTest::addColumn<Numbers>("restored");
        QTest::addColumn<Numbers>("listedByTheResumedRun");
        QTest::newRow("a journal left by a kill, resumed with 去重") << lines({A, B}) << true << Numbers{A, B} << Numbers{C};
        // 去重 suppresses what the search finds, not what the journal gives back: A returns twice,
        // yet the next run does not list it.
        QTest::newRow("numbers listed twice with 去重 off come back twice")
            << lines({A, B, A}) << true << Numbers{A, B, A} << Numbers{C};
        // With 去重 off they were never remembered as repeats: listed as found.
        QTest::newRow("resumed with 去重 off: every number listed") << lines({A, B}) << false << Numbers{A, B} << Numbers{A, C};
        // An empty byte array stands for no file at all; the test then writes none.
        QTest::newRow("no journal: nothing comes back, nothing is suppressed") << QByteArray() << true << Numbers{} << Numbers{A, C};
    }

    void listComesBackAndRepeatsStaySuppressed()
    {
        QFETCH(QByteArray, journal);
        QFETCH(bool, dedupe);
        QFETCH(Numbers, restored);
        QFETCH(Numbers, listedByTheResumedRun);
        Harness h;
        if (!journal.isEmpty())
            QVERIFY(writeBytes(h.journalPath(), journal));
        QVERIFY(writeBytes(h.dir.filePath(QStringLiteral("harvelo.ini")), dedupe ? "[config]\r\nquchong=1\r\n" : "[config]\r\n"));
        h.open();

        QCOMPARE(h.listed(), restored);
        if (restored.isEmpty()) {
            QVERIFY(!h.w->panelText(6).contains(QStringLiteral("恢复")));
        } else {
            QCOMPARE(h.w->panelText(6), QStringLiteral("已恢复上次未正常结束时的 %1 个号码").arg(restored.size()));
            QCOMPARE(h.w->panelText(5), QString::number(restored.size()));
        }
        // Restoring does not write the numbers a second time.
        QCOMPARE(fileBytes(h.journalPath()), journal.isEmpty() ? QByteArray("<missing>") : journal);

        QCOMPARE(h.w->dedupeBox->isChecked(), dedupe);
        h.browser->pageText = QString((QStringLiteral("结果 ") + QLatin1String(A) + QStringLiteral(" ") + QLatin1String(C) + QStringLiteral("\r\n")));
        h.search({"k1"});
        h.tick();
        QCOMPARE(h.listed(), listedByTheResumedRun);
        QCOMPARE(h.journaled(), listedByTheResumedRun);
    }

    // A journal of many pages comes back batch by batch while the window is
    // up: what acts on the whole list (搜索, 导入, 保存, sorting) waits
    // until it is whole, the status bar counts, and the list, its sources
    // and the resumed run's repeats are those of the journal.
    void bigJournalComesBackAsideAndWholeBeforeTheListIsUsed()
    {
        Harness h;
        Numbers numbers;
        QByteArray journal;
        QList<NumberSource> pageSources;
        constexpr int Pages = 12000;
        for (int page = 0; page < Pages; ++page) {
            Numbers pageNumbers;
            for (int i = 0; i < 10; ++i)
                pageNumbers.append("13" + QByteArray::number(page * 10 + i).rightJustified(9, '0'));
            const NumberSource source{"\xca\xd6\xbb\xfa " + QByteArray::number(page / 76), page % 76 + 1,
                                      "http://h/baidu?word=k&pn=" + QByteArray::number(page % 76 * 10) + "&cl=3",
                                      1798000000 + page};
            journal += JournalLines(pageNumbers, source);
            numbers += pageNumbers;
            pageSources.append(source);
        }
        numbers.append(A); // last, with no source
        journal += A + "\r\n";
        QVERIFY(writeBytes(h.journalPath(), journal));
        QVERIFY(writeBytes(h.dir.filePath(QStringLiteral("harvelo.ini")), "[config]\r\nquchong=1\r\n"));

        h.open(false);
        QVERIFY(h.w->journal->isRestoring());
        const QList<QToolButton *> waiting = {h.w->searchButton, h.w->importButton, h.w->saveButton};
        int batches = 0;
        QStringList progress;
        const QMetaObject::Connection watch = QObject::connect(h.w->resultModel, &QAbstractItemModel::rowsInserted, h.w.get(), [&] {
            ++batches;
            progress.append(h.w->panelText(6));
            for (QToolButton *button : waiting)
                QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
            QVERIFY(!h.w->resultList->header()->sectionsClickable());
        });
        QTRY_VERIFY_WITH_TIMEOUT(!h.w->journal->isRestoring(), 30000);
        QObject::disconnect(watch);
        // More than one batch, each but the first counted in the status bar.
        QVERIFY2(batches > 1, qPrintable(QString::number(batches)));
        QVERIFY2(progress.last().startsWith(QStringLiteral("正在恢复上次未正常结束时的号码：已恢复 ")), qPrintable(progress.last()));
        for (QToolButton *button : waiting)
            QVERIFY(button->isEnabled());
        QVERIFY(h.w->resultList->header()->sectionsClickable());
        QCOMPARE(h.w->panelText(6), QStringLiteral("已恢复上次未正常结束时的 %1 个号码").arg(numbers.size()));
        QCOMPARE(h.w->panelText(5), QString::number(numbers.size()));
        QVERIFY(h.listed() == numbers);
        const NumberSources &sources = h.w->resultModel->sources();
        QCOMPARE(sources.rowCount(), qint32(numbers.size()));
        for (qint32 row = 0; row < qint32(numbers.size()) - 1; ++row)
            if (!(sources.at(row) == pageSources[row / 10]))
                QFAIL(qPrintable(QStringLiteral("row %1 lost its source").arg(row)));
        QVERIFY(!sources.at(qint32(numbers.size()) - 1).isKnown());
        // Restoring wrote nothing.
        QVERIFY(fileBytes(h.journalPath()) == journal);

        // The run that resumes with 去重 empties the list first; the numbers
        // given back are repeats all the same.
        h.browser->pageText = QString(QStringLiteral("结果 ") + QLatin1String(numbers[54321]) + QStringLiteral(" ")
                                      + QLatin1String(A) + QStringLiteral(" ") + QLatin1String(C) + QStringLiteral("\r\n"));
        h.search({"k1"});
        h.tick();
        QCOMPARE(h.listed(), Numbers{C});
    }

    // The journal keeps where each number was found, so the list that comes
    // back shows it as it did before the end; a journal of an older version
    // gives its numbers back without.
    void restoredListKeepsWhereEachNumberWasFound()
    {
        Harness h;
        QVERIFY(writeBytes(h.journalPath(), lines({C}))); // left by an older version
        h.open();
        QCOMPARE(h.listed(), Numbers{C});
        QCOMPARE(h.w->resultModel->sourceText(0), QStringLiteral("没有记录这个号码的来源（由旧版本的号码日志恢复）"));

        h.browser->pageText = QString(QStringLiteral("电话 ") + QLatin1String(A) + QStringLiteral(" 与 ") + QLatin1String(B)
                                      + QStringLiteral("\r\n") + Next);
        h.search({"\xca\xd6\xbb\xfa\t,\"k\"", "k2"}); // 手机, a tab, a comma and quotes
        h.tick();
        h.browser->pageText = QStringLiteral("手机 ") + QLatin1String(C) + QStringLiteral("\r\n");
        h.tick();
        QCOMPARE(h.listed(), (Numbers{A, B, C}));
        QList<NumberSource> before;
        QStringList shownBefore;
        for (int row = 0; row < 3; ++row) {
            before << h.w->resultModel->sources().at(row);
            shownBefore << h.w->resultModel->sourceText(row);
        }
        QCOMPARE(before[0].keyword, QByteArray("\xca\xd6\xbb\xfa\t,\"k\""));
        QCOMPARE(before[0].page, 1);
        QCOMPARE(before[1], before[0]);
        QCOMPARE(before[2].page, 2);
        QCOMPARE(before[2].address, h.browser->navigations.at(1).toLatin1());

        h.w.reset(); // an end that was no 退出
        h.open();
        QCOMPARE(h.listed(), (Numbers{A, B, C}));
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(h.w->resultModel->sources().at(row), before[row]);
            QCOMPARE(h.w->resultModel->sourceText(row), shownBefore[row]);
        }
    }

    void damagedJournalGivesBackWhatCameBeforeTheDamage_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<Numbers>("restored");
        // Counted from 1. Two whole lines followed by a torn one give 3.
        QTest::addColumn<int>("damagedLine");
        QTest::addColumn<bool>("copyKept");
        // The last line was cut off after four digits and has no line end. Its fragment is dropped
        // and no copy is made.
        QTest::newRow("torn last line") << lines({A, B}) + "1860" << Numbers{A, B} << 3 << false;
        // C stands whole after the damage but is not restored, since reading stops at the first
        // bad line. The copy still has it.
        QTest::newRow("bytes that are no number") << lines({A}) + "\x01\x02garbage\r\n" + lines({C}) << Numbers{A} << 2 << true;
        // Nothing comes back here, so the status speaks of the damage without a count of restored
        // numbers.
        QTest::newRow("damaged from the first line") << QByteArray("\xd6\xd0\r\n") + lines({A}) << Numbers{} << 1 << true;
    }

    void damagedJournalGivesBackWhatCameBeforeTheDamage()
    {
        QFETCH(QByteArray, journal);
        QFETCH(Numbers, restored);
        QFETCH(int, damagedLine);
        QFETCH(bool, copyKept);
        Harness h;
        QVERIFY(writeBytes(h.journalPath(), journal));
        h.open();
        QCOMPARE(h.listed(), restored);
        const QString status = h.w->panelText(6);
        QVERIFY2(status.contains(QStringLiteral("号码日志第 %1 行起损坏").arg(damagedLine)), qPrintable(status));
        // The restored count comes first in the status and the damage after it, which is why the
        // check above uses contains.
        if (!restored.isEmpty())
            QVERIFY2(status.startsWith(QStringLiteral("已恢复上次未正常结束时的 %1 个号码").arg(restored.size())), qPrintable(status));
        const QString copy = h.dir.filePath(QStringLiteral("harvelo-journal-damaged.txt"));
        QCOMPARE(QFileInfo::exists(copy), copyKept);
        if (copyKept) {
            QVERIFY2(status.endsWith(QStringLiteral("原日志另存为 harvelo-journal-damaged.txt")), qPrintable(status));
            // The copy is the old journal byte for byte, with the damage and whatever followed it.
            QCOMPARE(fileBytes(copy), journal);
        }
        // The next page follows the whole lines, not the damage.
        h.browser->pageText = QString((QStringLiteral("结果 ") + QLatin1String(B) + QStringLiteral("\r\n") + QStringLiteral("结果 ") + QLatin1String(C) + QStringLiteral("\r\n")));
        h.search({"k1"});
        h.tick();
        // Parsed instead of compared with fixed bytes: the journal has to read back as the list
        // now shown, and a damagedLine of 0 means no damaged line was found.
        QCOMPARE(ParseJournal(fileBytes(h.journalPath())).numbers, h.listed());
        QCOMPARE(ParseJournal(fileBytes(h.journalPath())).damagedLine, qint64(0));
    }

    void importEmptiesTheJournalWithTheList()
    {
        Harness h;
        QVERIFY(writeBytes(h.journalPath(), lines({A, B})));
        // The hook hands this path to the file dialog when the import button is clicked.
        h.importFile = h.dir.filePath(QStringLiteral("keywords.txt"));
        QVERIFY(writeBytes(h.importFile, "k1\r\nk2\r\n"));
        h.open();
        QCOMPARE(h.listed(), (Numbers{A, B}));
        h.w->importButton->click();
        QCOMPARE(h.listed(), Numbers{});
        // Empty and not "<missing>": the file stays in place with nothing in it.
        QCOMPARE(fileBytes(h.journalPath()), QByteArray());
    }

    void importThatFailsKeepsListAndJournal()
    {
        Harness h;
        QVERIFY(writeBytes(h.journalPath(), lines({A, B})));
        // The file is not created, so the import fails before it may touch the list.
        h.importFile = h.dir.filePath(QStringLiteral("no such keywords.txt"));
        h.open();
        runGuarded([&] { h.w->importButton->click(); });
        QCOMPARE(h.listed(), (Numbers{A, B}));
        QCOMPARE(fileBytes(h.journalPath()), lines({A, B}));
    }

    void exitLeavesNothingToRestore_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("journalKept");
        QTest::newRow("退出 answered yes") << int(Dialogs::Answer::Yes) << false;
        QTest::newRow("退出 answered no: the program goes on") << int(Dialogs::Answer::No) << true;
    }

    void exitLeavesNothingToRestore()
    {
        QFETCH(int, answer);
        QFETCH(bool, journalKept);
        Harness h;
        h.exitAnswer = Dialogs::Answer::Button(answer);
        h.open();
        h.browser->pageText = QString((QStringLiteral("结果 ") + QLatin1String(A) + QStringLiteral("\r\n")));
        h.search({"k1"});
        h.tick();
        QCOMPARE(h.journaled(), Numbers{A});
        h.w->exitButton->click();
        QCOMPARE(QFileInfo::exists(h.journalPath()), journalKept);
        h.w.reset();
        h.open();
        QCOMPARE(h.listed(), journalKept ? Numbers{A} : Numbers{});
    }

    void unwritableJournalIsSaidOnceARunAndTheRunGoesOn()
    {
        Harness h;
        // A folder in the journal's place and in every name it could be
        // kept under beside it: every write is refused.
        QVERIFY(QDir(h.dir.path()).mkdir(QStringLiteral("harvelo-journal.txt")));
        for (int n = 2; n <= 9; ++n)
            QVERIFY(QDir(h.dir.path()).mkdir(QStringLiteral("harvelo-journal-%1.txt").arg(n)));
        h.open();
        h.browser->pageText = QString((QStringLiteral("结果 ") + QLatin1String(A) + QStringLiteral("\r\n")) + Next);
        h.search({"k1", "k2"});
        h.tick();
        QVERIFY2(h.w->panelText(6).startsWith(QStringLiteral("号码日志无法写入：")), qPrintable(h.w->panelText(6)));
        QTRY_COMPARE(h.warnings().size(), 1);
        QVERIFY(h.warnings().first().contains(QDir::toNativeSeparators(h.journalPath())));
        h.browser->pageText = QString((QStringLiteral("结果 ") + QLatin1String(B) + QStringLiteral("\r\n")));
        h.tick();
        // Said again at each page the journal refuses, until the run's own end says more.
        QVERIFY(h.w->panelText(6).startsWith(QStringLiteral("号码日志无法写入：")));
        h.browser->pageText = QString((QStringLiteral("结果 ") + QLatin1String(C) + QStringLiteral("\r\n")));
        h.tick();
        QTest::qWait(50);
        QCOMPARE(h.warnings().size(), 1);
        QCOMPARE(h.listed(), (Numbers{A, B, C}));
        QCOMPARE(h.browser->navigations.size(), 3);
        QCOMPARE(h.w->panelText(6), QStringLiteral("搜索已经结束!"));

        // The next run is told again, once.
        h.browser->pageText = QString((QStringLiteral("结果 ") + QLatin1String(A) + QStringLiteral("\r\n")));
        h.search({"k1"});
        h.tick();
        QTRY_COMPARE(h.warnings().size(), 2);
        QCOMPARE(h.listed(), Numbers{A});
    }

    // Something other than a regular file of the user's own in the
    // journal's name: it is left as it is (a link is not followed, a pipe
    // is not written, so the window never waits on it), the status bar says
    // what stands there, and the list is journaled beside it, where the
    // next start finds it again.
    void aJournalNameThatIsNoPlainFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a link to the user's notes") << QStringLiteral("link") << QStringLiteral("符号链接");
        QTest::newRow("a dangling link") << QStringLiteral("dangling") << QStringLiteral("符号链接");
        QTest::newRow("a pipe") << QStringLiteral("fifo") << QStringLiteral("命名管道");
        QTest::newRow("a device like /dev/null") << QStringLiteral("device") << QStringLiteral("设备文件");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("文件夹");
        QTest::newRow("another user's file") << QStringLiteral("foreign") << QStringLiteral("其他用户的普通文件");
    }

    void aJournalNameThatIsNoPlainFileIsLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        Harness h;
        const QByteArray journal = QFile::encodeName(h.journalPath());
        const QString notes = h.dir.filePath(QStringLiteral("notes.txt"));
        const QByteArray notesBytes = "the user's own notes\r\n" + lines({C});
        QVERIFY(writeBytes(notes, notesBytes));
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(notes, h.journalPath()));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(h.dir.filePath(QStringLiteral("made-through-the-link.txt")), h.journalPath()));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(journal.constData(), 0600) == 0);
        } else if (kind == QLatin1String("device")) {
            if (::mknod(journal.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("making a device node needs root");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(h.dir.path()).mkdir(QStringLiteral("harvelo-journal.txt")));
        } else {
            QVERIFY(writeBytes(h.journalPath(), lines({A})));
            if (::chown(journal.constData(), 65534, 65534) != 0)
                QSKIP("giving a file to another user needs root");
        }
        // A reader on the pipe would get whatever the journal wrote there.
        int reader = -1;
        if (kind == QLatin1String("fifo"))
            reader = ::open(journal.constData(), O_RDONLY | O_NONBLOCK);
        h.open();
        const QString status = h.w->panelText(6);
        QCOMPARE(status, QStringLiteral("号码日志改记在 harvelo-journal-2.txt：harvelo-journal.txt 是%1，没有改动它").arg(said));
        // Another user's journal is not the user's list.
        QCOMPARE(h.listed(), Numbers{});

        h.browser->pageText = QString((QStringLiteral("结果 ") + QLatin1String(A) + QStringLiteral("\r\n")));
        h.search({"k1"});
        h.tick();
        QCOMPARE(h.listed(), Numbers{A});
        QVERIFY(h.warnings().isEmpty());
        const QString beside = h.dir.filePath(QStringLiteral("harvelo-journal-2.txt"));
        QCOMPARE(ParseJournal(fileBytes(beside)).numbers, Numbers{A});

        QCOMPARE(fileBytes(notes), notesBytes);
        QVERIFY(!QFileInfo::exists(h.dir.filePath(QStringLiteral("made-through-the-link.txt"))));
        if (reader >= 0) {
            char byte;
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0)); // no writer ever came
            ::close(reader);
        }
        struct stat st;
        QCOMPARE(::lstat(journal.constData(), &st), 0);
        const mode_t expected = kind == QLatin1String("link") || kind == QLatin1String("dangling") ? S_IFLNK
                                : kind == QLatin1String("fifo")                                    ? S_IFIFO
                                : kind == QLatin1String("device")                                  ? S_IFCHR
                                : kind == QLatin1String("folder")                                  ? S_IFDIR
                                                                                                   : S_IFREG;
        QCOMPARE(st.st_mode & S_IFMT, expected);
        if (kind == QLatin1String("foreign"))
            QCOMPARE(fileBytes(h.journalPath()), lines({A}));

        // The list comes back from beside the name at the next start, and
        // 退出 removes only the program's own journal.
        h.w.reset();
        h.open();
        QCOMPARE(h.listed(), Numbers{A});
        h.w->exitButton->click();
        QVERIFY(!QFileInfo::exists(beside));
        QCOMPARE(::lstat(journal.constData(), &st), 0);
        QCOMPARE(st.st_mode & S_IFMT, expected);
    }
};

QTEST_MAIN(TestResultJournal)
#include "tst_resultjournal.moc"
