// A run's progress as the window shows it: the label and the bar beside the
// status bar's panels, the tray icon's tooltip, the tray's balloons while
// the window is hidden, and the sum at the end; and that none of it cuts a
// panel or its message, or changes the window's smallest size. A scripted
// browser stands in for the web engine and the test calls the tick itself.
#include "support/ScriptedBrowser.h"

#include "app/MainWindow.h"
#include "app/RunProgressView.h"
#include "app/StatusPanels.h"
#include "app/TrayCommands.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/TrayIcon.h"
#include "search/SearchSession.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

const QString kPageWithMarker = QStringLiteral("结果 13900000001\r\n上一页 1 2 3 下一页>\r\n");
const QString kLastPage = QStringLiteral("结果 15800000002\r\n");
const QString kTitle = QStringLiteral("『Harvelo』 V2.9");
const QString kHeldBalloon = QStringLiteral("百度要求安全验证。请打开主程序，在右侧浏览器中完成验证，通过后搜索自动继续。");

struct Harness
{
    QTemporaryDir dir;
    ScriptedBrowser *browser = nullptr;
    std::unique_ptr<MainWindow> w;

    Harness()
    {
        // Every question answered with its default: the start position 0.
        Dialogs::setHook([](const Dialogs::Request &r) {
            Dialogs::Answer a;
            a.value = r.kind == Dialogs::Request::Input ? QStringLiteral("0") : QString();
            return a;
        });
        w = std::make_unique<MainWindow>(scriptedEnvironment(browser, dir.path()));
        w->show();
    }
    ~Harness()
    {
        w->session->cancelPacing();
        Dialogs::setHook([](const Dialogs::Request &) { return Dialogs::Answer{Dialogs::Answer::Yes, {}, {}}; });
        w.reset();
        Dialogs::setHook({});
    }

    void search(const QList<QByteArray> &keywords)
    {
        w->run().KeywordList = keywords;
        w->searchButton->click();
    }
    void tick(const QString &page)
    {
        browser->pageText = page;
        runGuarded([this] { w->session->tick(); });
    }
    void showCheckPage()
    {
        browser->pageAddress = QStringLiteral("https://wappass.baidu.com/static/captcha/tuxing.html");
        browser->pageTitle = QStringLiteral("百度安全验证");
        browser->pageText = QStringLiteral("请完成下方验证后继续操作\r\n");
        runGuarded([this] { w->session->tick(); });
    }
    QLabel *label() const { return w->findChild<QLabel *>(QStringLiteral("runProgressLabel")); }
    QProgressBar *bar() const { return w->findChild<QProgressBar *>(QStringLiteral("runProgressBar")); }
    bool progressShown() const { return w->runProgress->isVisible(); }
    QString trayTip() const { return w->tray->icon()->toolTip(); }
    // Whether the status bar's last panel shows its message whole, as the
    // panel draws it (2 pixels in, 1 from the right edge).
    bool messageWhole() const
    {
        const StatusPanels *bar = w->statusBar;
        const int room = bar->panelRect(6).width() - 3;
        return bar->fontMetrics().horizontalAdvance(bar->panelText(6)) <= room;
    }
    // The fixed panels keep their widths and places whatever sits beside them.
    bool panelsWhole() const { return w->statusBar->width() >= w->statusBar->panelRect(6).left(); }
    void resizeTo(int width)
    {
        w->resize(width, w->height());
        QTRY_COMPARE(w->width(), width);
        // The row is laid out again once the progress has made way: the
        // label, the progress and the row, each in its turn.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
};

} // namespace

class TestRunProgress : public QObject
{
    Q_OBJECT

private slots:
    void theLabelAndTheBarFollowTheRun()
    {
        Harness h;
        QVERIFY(QTest::qWaitForWindowExposed(h.w.get()));
        QVERIFY(h.label() && h.bar());
        QVERIFY(!h.progressShown()); // no run yet
        QCOMPARE(h.trayTip(), kTitle);

        h.search({"k1", "k2", "k3"});
        QTRY_VERIFY(h.progressShown());
        QCOMPARE(h.label()->text(), QStringLiteral("关键字 1/3，第 1/76 页"));
        QCOMPARE(h.bar()->value(), 0);
        // 3 keywords of 76 pages at 5 s, the first after 10 s.
        QCOMPARE(h.bar()->text(), QStringLiteral("剩余约 19 分"));
        QCOMPARE(h.trayTip(), QStringLiteral("搜索中 1/3 · 手机 0"));
        QVERIFY(h.messageWhole());

        h.tick(kPageWithMarker);
        QCOMPARE(h.label()->text(), QStringLiteral("关键字 1/3，第 2/76 页"));
        QCOMPARE(h.bar()->value(), 4);
        QCOMPARE(h.trayTip(), QStringLiteral("搜索中 1/3 · 手机 1"));
        QVERIFY(h.w->runProgress->toolTip().contains(QStringLiteral("手机 1")));

        // The first keyword had two pages: the second keyword begins.
        h.tick(kLastPage);
        QCOMPARE(h.label()->text(), QStringLiteral("关键字 2/3，第 1/76 页"));
        QCOMPARE(h.bar()->value(), 333);
        QCOMPARE(h.trayTip(), QStringLiteral("搜索中 2/3 · 手机 2"));

        h.tick(QStringLiteral("13700000007\r\n"));
        h.tick(QStringLiteral("没有号码\r\n"));
        // The end: the status message as it always was, and beside it the sum.
        QCOMPARE(h.w->panelText(6), QStringLiteral("搜索已经结束!"));
        QVERIFY(h.progressShown());
        QVERIFY(!h.bar()->isVisible());
        QVERIFY2(h.label()->text().startsWith(QStringLiteral("共搜索 3 个关键字、4 页，找到 3 个号码，用时")),
                 qPrintable(h.label()->text()));
        QCOMPARE(h.trayTip(), kTitle);
        QVERIFY(h.messageWhole());
        QVERIFY(h.panelsWhole());

        // Where the row beside the panels is short, the sum takes a row of
        // its own below them, whole (its tooltip has it too); only a window
        // too narrow even for that shortens it.
        const QString sum = h.w->runProgress->labelText();
        QCOMPARE(h.label()->text(), sum);
        QVERIFY(!h.w->runProgress->inOwnRow());
        h.resizeTo(600);
        QVERIFY(h.progressShown());
        QVERIFY(h.w->runProgress->inOwnRow());
        QCOMPARE(h.label()->text(), sum);
        QVERIFY(h.w->runProgress->geometry().top() >= h.w->statusBar->geometry().bottom());
        QCOMPARE(h.w->runProgress->toolTip(), sum);
        QVERIFY(h.messageWhole());
        QVERIFY(h.panelsWhole());
        h.resizeTo(h.w->minimumSizeHint().width());
        if (h.label()->fontMetrics().horizontalAdvance(sum) > h.w->centralWidget()->width() - 16) {
            QVERIFY2(h.label()->text().endsWith(u'…'), qPrintable(h.label()->text()));
            QVERIFY(sum.startsWith(h.label()->text().chopped(1)));
        }
        h.resizeTo(1200);
        QVERIFY(!h.w->runProgress->inOwnRow());
        QCOMPARE(h.label()->text(), sum);
    }

    // Held by the check page: the progress says it waits where the check
    // page's message leaves room for it, and steps aside where not, so the
    // message is cut no more than it was without the progress.
    void aHeldRunWaitsWithoutCuttingTheMessage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("ownRow");
        QTest::newRow("the window's own width: the message needs the row, the progress goes below") << 688 << true;
        QTest::newRow("a wide window: room for both") << 1200 << false;
    }
    void aHeldRunWaitsWithoutCuttingTheMessage()
    {
        QFETCH(int, width);
        QFETCH(bool, ownRow);
        Harness h;
        QVERIFY(QTest::qWaitForWindowExposed(h.w.get()));
        h.resizeTo(width);
        h.search({"k1", "k2"});
        h.showCheckPage();
        QVERIFY(h.w->session->isHeldForCheck());
        QTRY_VERIFY(h.w->reopenSearchButton->isVisible());
        QTRY_VERIFY(h.progressShown());
        QCOMPARE(h.w->runProgress->inOwnRow(), ownRow);
        QCOMPARE(h.trayTip(), QStringLiteral("等待安全验证 1/2 · 手机 0"));
        // Beside the way back, at any width from there on.
        for (int wider = width; wider <= width + 600; wider += 6) {
            h.resizeTo(wider);
            QVERIFY2(h.progressShown(), qPrintable(QString::number(wider)));
            QVERIFY2(h.messageWhole(), qPrintable(QString::number(wider)));
        }
        h.resizeTo(width);
        QCOMPARE(h.bar()->text(), QStringLiteral("等待安全验证"));
        QVERIFY(!h.w->runProgress->toolTip().contains(QStringLiteral("剩余约")));
        QVERIFY(h.panelsWhole());
        QVERIFY(h.messageWhole());
        if (ownRow) {
            // The panels take the whole row; the progress and the way back,
            // a button one can see and reach, go below them.
            QCOMPARE(h.w->statusBar->width(), h.w->centralWidget()->width());
            QVERIFY(h.w->reopenSearchButton->isVisible());
            QVERIFY(h.w->reopenSearchButton->geometry().top() >= h.w->statusBar->geometry().bottom());
            QVERIFY(h.w->reopenSearchButton->geometry().right() <= h.w->centralWidget()->width());
        } else {
            QCOMPARE(h.w->statusBar->width(), h.w->centralWidget()->width() - h.w->runProgress->width()
                                                  - h.w->reopenSearchButton->width());
        }

        // Passed: the pace counts again, and the time left with it.
        h.browser->pageAddress = h.browser->navigations.last();
        h.browser->pageTitle = QStringLiteral("k1_百度搜索");
        h.browser->pageText = kPageWithMarker;
        h.browser->finishLoading();
        QTRY_VERIFY(!h.w->session->isHeldForCheck());
        QTRY_VERIFY(h.bar()->text().startsWith(QStringLiteral("剩余约")));
        QCOMPARE(h.trayTip(), QStringLiteral("搜索中 1/2 · 手机 0"));
    }

    // However narrow the window, the panels and the message come first.
    void theProgressGivesWayToThePanels_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("starting") << QStringLiteral("启动搜索请稍候...");
        QTest::newRow("a merge's long message") << QStringLiteral("正在合并数据文件，已读取 123456 行，请稍候...");
    }
    void theProgressGivesWayToThePanels()
    {
        QFETCH(QString, message);
        Harness h;
        QVERIFY(QTest::qWaitForWindowExposed(h.w.get()));
        const QSize smallest = h.w->minimumSizeHint();
        h.search({"k1", "k2"});
        h.w->setPanelText(6, message);
        for (int width = smallest.width(); width <= 1400; width += 6) {
            h.resizeTo(width);
            QVERIFY2(h.panelsWhole(), qPrintable(QString::number(width)));
            // Beside the panels only where it leaves the message whole.
            if (h.progressShown() && !h.w->runProgress->inOwnRow())
                QVERIFY2(h.messageWhole(), qPrintable(QString::number(width)));
        }
        // Wide enough, it is there.
        QVERIFY(h.progressShown());
        // The progress asks nothing of the window's size.
        QCOMPARE(h.w->minimumSizeHint(), smallest);
        h.tick(kLastPage);
        h.tick(kLastPage);
        QCOMPARE(h.w->minimumSizeHint(), smallest);
    }

    // Hidden in the tray while the run is held, the window cannot say that
    // the run waits for the person: the tray says it, once a hold.
    void aHeldRunIsToldOnceWhenTheWindowGoesIntoTheTray()
    {
        Harness h;
        QVERIFY(QTest::qWaitForWindowExposed(h.w.get()));
        QSignalSpy balloons(h.w->tray->icon(), &TrayIcon::messageShown);
        h.search({"k1", "k2"});
        h.showCheckPage();
        QVERIFY(h.w->session->isHeldForCheck());
        QCOMPARE(balloons.size(), 0); // the window says it

        h.w->tray->hideToTray();
        QCOMPARE(balloons.size(), 1);
        QCOMPARE(balloons.at(0).at(0).toString(), QStringLiteral("搜索已暂停"));
        QCOMPARE(balloons.at(0).at(1).toString(), kHeldBalloon);
        h.w->tray->showWindow();
        h.w->tray->hideToTray();
        QCOMPARE(balloons.size(), 1);

        // A new hold is told again.
        h.w->tray->showWindow();
        h.browser->pageAddress = h.browser->navigations.last();
        h.browser->pageTitle = QStringLiteral("k1_百度搜索");
        h.browser->pageText = kPageWithMarker;
        h.browser->finishLoading();
        QTRY_VERIFY(!h.w->session->isHeldForCheck());
        h.tick(kPageWithMarker);
        h.showCheckPage();
        QVERIFY(h.w->session->isHeldForCheck());
        h.w->tray->hideToTray();
        QCOMPARE(balloons.size(), 2);
        // Hidden while not held: nothing to tell.
        h.w->tray->showWindow();
        h.browser->pageAddress = h.browser->navigations.last();
        h.browser->pageTitle = QStringLiteral("k1_百度搜索");
        h.browser->pageText = kPageWithMarker;
        h.browser->finishLoading();
        QTRY_VERIFY(!h.w->session->isHeldForCheck());
        h.w->tray->hideToTray();
        QCOMPARE(balloons.size(), 2);
    }

    // The end of a run while the window is hidden is told by the tray; shown,
    // the status bar tells it and the tray says nothing.
    void theEndOfARunIsToldByTheTrayWhileHidden_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("hidden in the tray") << true;
        QTest::newRow("shown") << false;
    }
    void theEndOfARunIsToldByTheTrayWhileHidden()
    {
        QFETCH(bool, hidden);
        Harness h;
        QVERIFY(QTest::qWaitForWindowExposed(h.w.get()));
        QSignalSpy balloons(h.w->tray->icon(), &TrayIcon::messageShown);
        h.search({"k1"});
        if (hidden)
            h.w->tray->hideToTray();
        h.tick(kPageWithMarker);
        h.tick(kLastPage);
        QCOMPARE(h.w->panelText(6), QStringLiteral("搜索已经结束!"));
        const QString sum = h.w->session->progress().summaryText();
        QVERIFY2(sum.startsWith(QStringLiteral("共搜索 1 个关键字、2 页，找到 2 个号码，用时")), qPrintable(sum));
        QCOMPARE(h.label()->text(), sum);
        QCOMPARE(h.trayTip(), kTitle);
        if (!hidden) {
            QCOMPARE(balloons.size(), 0);
            return;
        }
        QCOMPARE(balloons.size(), 1);
        QCOMPARE(balloons.at(0).at(0).toString(), QStringLiteral("搜索已经结束!"));
        QCOMPARE(balloons.at(0).at(1).toString(), sum);
    }
};

QTEST_MAIN(TestRunProgress)
#include "tst_runprogress.moc"
