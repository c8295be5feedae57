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

using Numbers = QList<QByteArray>;
Q_DECLARE_METATYPE(NumberSource)

namespace {

const QByteArray A = "13900000001";
const QByteArray B = "15800000002";
const QByteArray C = "18600000003";
const QString Next = QStringLiteral("上一页 1 2 3 下一页>\r\n");

QByteArray lines(const Numbers &numbers)
{
    QByteArray out;
    for (const QByteArray &n : numbers)
        out += n + "\r\n";
    return out;
}

struct Harness
{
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
        QTest::newRow("numbers listed twice with 去重 off come back twice")
            << lines({A, B, A}) << true << Numbers{A, B, A} << Numbers{C};
        // With 去重 off they were never remembered as repeats: listed as found.
        QTest::newRow("resumed with 去重 off: every number listed") << lines({A, B}) << false << Numbers{A, B} << Numbers{A, C};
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
        QTest::addColumn<int>("damagedLine");
        QTest::addColumn<bool>("copyKept");
        QTest::newRow("torn last line") << lines({A, B}) + "1860" << Numbers{A, B} << 3 << false;
        QTest::newRow("bytes that are no number") << lines({A}) + "\x01\x02garbage\r\n" + lines({C}) << Numbers{A} << 2 << true;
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
        if (!restored.isEmpty())
            QVERIFY2(status.startsWith(QStringLiteral("已恢复上次未正常结束时的 %1 个号码").arg(restored.size())), qPrintable(status));
        const QString copy = h.dir.filePath(QStringLiteral("harvelo-journal-damaged.txt"));
        QCOMPARE(QFileInfo::exists(copy), copyKept);
        if (copyKept) {
            QVERIFY2(status.endsWith(QStringLiteral("原日志另存为 harvelo-journal-damaged.txt")), qPrintable(status));
            QCOMPARE(fileBytes(copy), journal);
        }
        // The next page follows the whole lines, not the damage.
        h.browser->pageText = QString((QStringLiteral("结果 ") + QLatin1String(B) + QStringLiteral("\r\n") + QStringLiteral("结果 ") + QLatin1String(C) + QStringLiteral("\r\n")));
        h.search({"k1"});
        h.tick();
        QCOMPARE(ParseJournal(fileBytes(h.journalPath())).numbers, h.listed());
        QCOMPARE(ParseJournal(fileBytes(h.journalPath())).damagedLine, qint64(0));
    }

    void importEmptiesTheJournalWithTheList()
    {
        Harness h;
        QVERIFY(writeBytes(h.journalPath(), lines({A, B})));
        h.importFile = h.dir.filePath(QStringLiteral("keywords.txt"));
        QVERIFY(writeBytes(h.importFile, "k1\r\nk2\r\n"));
        h.open();
        QCOMPARE(h.listed(), (Numbers{A, B}));
        h.w->importButton->click();
        QCOMPARE(h.listed(), Numbers{});
        QCOMPARE(fileBytes(h.journalPath()), QByteArray());
    }

    void importThatFailsKeepsListAndJournal()
    {
        Harness h;
        QVERIFY(writeBytes(h.journalPath(), lines({A, B})));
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
        // A folder in the journal's place: every write is refused.
        QVERIFY(QDir(h.dir.path()).mkdir(QStringLiteral("harvelo-journal.txt")));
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
};

QTEST_MAIN(TestResultJournal)
#include "tst_resultjournal.moc"
