// The tray icon's menu and the window's life in the notification area:
// the entries and their states, hiding and showing, minimising to the tray
// (and not, where there is no tray), the exit question and the about box
// from the tray.
#include "app/AboutDialog.h"
#include "app/MainWindow.h"
#include "app/TrayCommands.h"
#include "platform/Dialogs.h"
#include "platform/TrayIcon.h"
#include "search/SearchSession.h"
#include "support/ScriptedBrowser.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using Dialogs::Answer;
using Dialogs::Request;

// Drives the tray menu, the tray icon and the window state of a real MainWindow, then checks
// visibility, the enabled menu entries and the dialogs asked for. QtTest runs init and cleanup
// around each test function and each data row, so every case gets its own window, a scripted
// browser and a temporary folder. The dialog hook set in init links the tests to the program: it
// records what the window asks in requests and replies with nextAnswer, so no box waits for a
// user. Cases that need a box's modal loop use the real AboutDialog and a polling timer instead.
class TestTrayCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuEntries();
    void iconToolTip();
    void toolTipCutTo63Bytes_data();
    void toolTipCutTo63Bytes();
    void iconActivation_data();
    void iconActivation();

    void hideAndShow_data();
    void hideAndShow();
    void minimiseHidesToTrayAndShowRestoresTheState_data();
    void minimiseHidesToTrayAndShowRestoresTheState();
    void minimiseWithoutTrayStaysAMinimise();
    void pacingGoesOnWhileHidden();
    void aCheckPageIsToldByTheIconWhileHidden_data();
    void aCheckPageIsToldByTheIconWhileHidden();
    void exitAsksTheQuestion_data();
    void exitAsksTheQuestion();
    void aboutWhileHiddenShowsTheBoxAlone();
    void dialogsGoIntoTheTrayWithTheWindow();

private:
    // Triggers the action and then processes pending events, so the caller can check the outcome
    // on its next line. The about tests call QAction::trigger directly, because their box runs a
    // loop of its own.
    void trigger(QAction *action)
    {
        action->trigger();
        // The menu's commands run once the menu has closed.
        QCoreApplication::processEvents();
    }
    // Comparing the two flags with != is an exclusive or: both enabled fails, and so does both
    // disabled.
    bool exactlyOneOfShowAndHide() const
    {
        return window->tray->showAction->isEnabled() != window->tray->hideAction->isEnabled();
    }

    std::unique_ptr<QTemporaryDir> dir;
    // Null until scriptedEnvironment sets it in init; this class does not delete it.
    ScriptedBrowser *browser = nullptr;
    // Declared after dir, so it is destroyed before the folder it was given.
    std::unique_ptr<MainWindow> window;
    QList<Request> requests;
    // Read by the hook when a dialog is asked for, not when the hook is set, so a test may change
    // it at any time before the command it triggers.
    Answer::Button nextAnswer = Answer::Yes;
};

void TestTrayCommands::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    requests.clear();
    nextAnswer = Answer::Yes;
    // Set before the window is built, so a dialog raised during construction is recorded too.
    Dialogs::setHook([this](const Request &r) {
        requests.append(r);
        return Answer{nextAnswer, {}, {}};
    });
    WindowEnvironment env = scriptedEnvironment(browser, dir->path());
    // Does nothing, so a menu command that opens an address starts no browser on the test machine.
    env.openAddress = [](const QString &) {};
    window = std::make_unique<MainWindow>(env);
    // Created ahead of use so that the tests can watch the box before it opens. The window is its
    // parent and deletes it.
    window->aboutDialog = new AboutDialog(window->environment().openAddress, window.get());
    window->show();
    // The geometry and window state tests need a window that is really on screen before they read
    // or change it.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestTrayCommands::cleanup()
{
    // While the window is torn down a dialog gets Yes whatever nextAnswer says, and is not
    // recorded. The hook is taken away only after the window is gone.
    Dialogs::setHook([](const Request &) { return Answer{Answer::Yes, {}, {}}; });
    window.reset();
    Dialogs::setHook({});
}

void TestTrayCommands::menuEntries()
{
    const QList<QAction *> actions = window->tray->menu()->actions();
    QStringList captions;
    for (QAction *a : actions)
        captions.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    // Comparing whole lists checks the order and the place of the separator as well as the
    // captions.
    QCOMPARE(captions, (QStringList{QStringLiteral("显示主程序(&S)"), QStringLiteral("最小化显示(&M)"),
                                    QStringLiteral("与我们联系(&L)"), QStringLiteral("访问Brimcoe主页(&V)"),
                                    QStringLiteral("关于本软件(&A)"), QStringLiteral("-"),
                                    QStringLiteral("退 出(&Exit)")}));
    // Shown at start: only hiding is offered.
    QVERIFY(!window->tray->showAction->isEnabled());
    QVERIFY(window->tray->hideAction->isEnabled());
    // The first two entries are skipped because their state follows the window's visibility.
    for (QAction *a : actions.mid(2))
        QVERIFY(a->isEnabled());
    // The icon carries the menu.
    auto *icon = window->tray->icon()->findChild<QSystemTrayIcon *>();
    QVERIFY(icon);
    QCOMPARE(icon->contextMenu(), window->tray->menu());
    QVERIFY(!icon->icon().isNull());
}

void TestTrayCommands::iconToolTip()
{
    QCOMPARE(window->tray->icon()->toolTip(), QStringLiteral("『Harvelo』 V2.9"));
}

void TestTrayCommands::toolTipCutTo63Bytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // 62 single bytes, so whatever is appended starts at byte 63, the last one that fits.
    const QString a62(62, u'a');
    QTest::newRow("the title, short, kept") << QStringLiteral("『Harvelo』 V2.9") << QStringLiteral("『Harvelo』 V2.9");
    QTest::newRow("63 single bytes kept") << a62 + u'b' << a62 + u'b';
    // 62 + 1 = 63 keeps the "b"; the "c" would be byte 64.
    QTest::newRow("64 single bytes cut to 63") << a62 + QStringLiteral("bc") << a62 + u'b';
    // 61 + 2 = 63, so the character just fits.
    QTest::newRow("double-byte character ending at byte 63 kept")
        << a62.left(61) + QStringLiteral("汉") << a62.left(61) + QStringLiteral("汉");
    // 62 + 2 = 64 is one too many. Half a character is not kept, so the result has 62 bytes, and
    // what follows is dropped as well.
    QTest::newRow("double-byte character across byte 63 left out whole")
        << a62 + QStringLiteral("汉字") << a62;
    // The emoji is two UTF-16 units in the QString but counts as one byte here: 62 + 1 = 63 keeps
    // it whole, and the "x" falls out.
    QTest::newRow("a character GBK lacks counts as its one \"?\"")
        << a62 + QStringLiteral("😀x") << a62 + QStringLiteral("😀");
}

void TestTrayCommands::toolTipCutTo63Bytes()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(trayToolTip(text), shown);
}

void TestTrayCommands::iconActivation_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("shows");
    QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << true;
    QTest::newRow("the double click after a click adds nothing") << int(QSystemTrayIcon::DoubleClick) << false;
    QTest::newRow("right click opens only the menu") << int(QSystemTrayIcon::Context) << false;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
}

void TestTrayCommands::iconActivation()
{
    QFETCH(int, reason);
    QFETCH(bool, shows);
    window->tray->hideToTray();
    QVERIFY(!window->isVisible());
    auto *icon = window->tray->icon()->findChild<QSystemTrayIcon *>();
    QVERIFY(icon);
    // Emitted on Qt's own icon object, as a real click would be. Visibility is checked with no
    // event processing in between, so the click must take effect at once.
    emit icon->activated(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(window->isVisible(), shows);
    QCOMPARE(window->tray->showAction->isEnabled(), !shows);
    QVERIFY(exactlyOneOfShowAndHide());
}

void TestTrayCommands::hideAndShow_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("visible");
    QTest::newRow("hide") << QStringLiteral("hide") << false;
    QTest::newRow("hide, then show") << QStringLiteral("hide show") << true;
    QTest::newRow("show while shown changes nothing") << QStringLiteral("show") << true;
    QTest::newRow("hide while hidden changes nothing") << QStringLiteral("hide hide") << false;
    QTest::newRow("hide, show, hide") << QStringLiteral("hide show hide") << false;
}

void TestTrayCommands::hideAndShow()
{
    QFETCH(QString, steps);
    QFETCH(bool, visible);
    const QRect before = window->geometry();
    for (const QString &step : steps.split(u' ')) {
        // Any word other than "hide" counts as show.
        trigger(step == QLatin1String("hide") ? window->tray->hideAction : window->tray->showAction);
        QVERIFY(exactlyOneOfShowAndHide());
    }
    QCOMPARE(window->isVisible(), visible);
    QCOMPARE(window->tray->showAction->isEnabled(), !visible);
    // Hiding to the tray must not leave the minimised flag set, or the window would come back
    // minimised.
    QVERIFY(!(window->windowState() & Qt::WindowMinimized));
    // Retried, because a window system may restore the geometry some time after the show.
    if (visible)
        QTRY_COMPARE(window->geometry(), before);
}

void TestTrayCommands::minimiseHidesToTrayAndShowRestoresTheState_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("from a normal window") << false;
    QTest::newRow("from a maximised window") << true;
}

void TestTrayCommands::minimiseHidesToTrayAndShowRestoresTheState()
{
    QFETCH(bool, maximised);
    // Replaced so that the result does not depend on the desktop running the test having a tray.
    window->tray->trayAvailable = [] { return true; };
    if (maximised) {
        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
    }
    const Qt::WindowStates before = window->windowState();
    // The flag is added to the present state, so a maximised window becomes maximised and
    // minimised together. Showing it must clear the second flag and keep the first, which the
    // comparison with before checks.
    window->setWindowState(before | Qt::WindowMinimized);
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(window->tray->showAction->isEnabled());
    QVERIFY(exactlyOneOfShowAndHide());

    // The wrapper's own signal, one layer above the activated signal used in iconActivation.
    emit window->tray->icon()->clicked();
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowState(), before);
    QVERIFY(exactlyOneOfShowAndHide());
}

void TestTrayCommands::minimiseWithoutTrayStaysAMinimise()
{
    // Hiding with no notification area would leave no way back to the window.
    window->tray->trayAvailable = [] { return false; };
    window->setWindowState(Qt::WindowMinimized);
    // A fixed wait, since a retrying check for "still visible" would pass at once and miss a hide
    // that comes late.
    QTest::qWait(100);
    QVERIFY(window->isVisible());
    QVERIFY(window->isMinimized());
    QVERIFY(window->tray->hideAction->isEnabled());
    QVERIFY(!window->tray->showAction->isEnabled());
}

void TestTrayCommands::pacingGoesOnWhileHidden()
{
    // Five seconds is far longer than the two steps below, so the timer should not run out by
    // itself.
    window->session->pacingTimer().start(5000);
    trigger(window->tray->hideAction);
    QVERIFY(window->session->pacingTimer().isActive());
    trigger(window->tray->showAction);
    QVERIFY(window->session->pacingTimer().isActive());
    window->session->pacingTimer().stop();
}

void TestTrayCommands::aCheckPageIsToldByTheIconWhileHidden_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::newRow("hidden in the tray") << true;
    QTest::newRow("shown: the status bar says it") << false;
}

void TestTrayCommands::aCheckPageIsToldByTheIconWhileHidden()
{
    QFETCH(bool, hidden);
    if (hidden)
        trigger(window->tray->hideAction);
    // Created after the hide and before the run starts, so it counts balloons of the run alone.
    QSignalSpy balloons(window->tray->icon(), &TrayIcon::messageShown);
    window->session->setCheckPageWait(std::chrono::milliseconds(200));
    window->run().KeywordList = {"k1", "k2"};
    window->session->start();
    // The page turns into the check page after start, so the tick called by hand below meets it.
    browser->pageAddress = QStringLiteral("https://wappass.baidu.com/static/captcha/tuxing.html");
    browser->pageTitle = QStringLiteral("百度安全验证");
    browser->pageText = QStringLiteral("请完成下方验证后继续操作\r\n");
    window->session->tick();
    QVERIFY(window->session->isHeldForCheck());
    QCOMPARE(window->isVisible(), !hidden);

    // Nobody passes the check: the run ends, and the warning says why.
    QTRY_COMPARE(window->panelText(6), QStringLiteral("搜索已经结束!"));
    QTRY_VERIFY(!requests.isEmpty());
    QCOMPARE(requests.last().kind, Request::Warning);
    // The wait of 200 ms set above is reported as 1 second.
    QVERIFY2(requests.last().text.startsWith(QStringLiteral("百度安全验证在1秒内没有完成")), qPrintable(requests.last().text));
    if (!hidden) {
        QCOMPARE(balloons.size(), 0);
        return;
    }
    // One balloon for the pause and one for the end; the second repeats the text of the warning
    // dialog.
    QCOMPARE(balloons.size(), 2);
    QCOMPARE(balloons.at(0).at(0).toString(), QStringLiteral("搜索已暂停"));
    QCOMPARE(balloons.at(0).at(1).toString(),
             QStringLiteral("百度要求安全验证。请打开主程序，在右侧浏览器中完成验证，通过后搜索自动继续。"));
    QCOMPARE(balloons.at(1).at(0).toString(), QStringLiteral("搜索已终止"));
    QCOMPARE(balloons.at(1).at(1).toString(), requests.last().text);
    QVERIFY(!window->isVisible()); // the window stays where the user put it
}

void TestTrayCommands::exitAsksTheQuestion_data()
{
    QTest::addColumn<bool>("hiddenFirst");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("no while shown") << false << int(Answer::No) << false;
    QTest::newRow("no while hidden leaves it hidden") << true << int(Answer::No) << false;
    QTest::newRow("yes while shown") << false << int(Answer::Yes) << true;
    QTest::newRow("yes while hidden") << true << int(Answer::Yes) << true;
}

void TestTrayCommands::exitAsksTheQuestion()
{
    QFETCH(bool, hiddenFirst);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    if (hiddenFirst)
        trigger(window->tray->hideAction);
    // Serves as a marker: still active after the exit command means the close was refused.
    window->session->pacingTimer().start(5000);
    nextAnswer = Answer::Button(answer);
    // The window tells whether it let the close through.
    struct CloseWatch : QObject
    {
        QWidget *window = nullptr;
        bool sawClose = false;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (o == window && e->type() == QEvent::Close)
                sawClose = true;
            // Returning false passes the event on, so watching does not change how the window
            // handles it.
            return false;
        }
    } watch;
    watch.window = window.get();
    window->installEventFilter(&watch);

    trigger(window->tray->exitAction);
    // Expected for No as well: the exit command reaches the window as a close event, whatever the
    // answer.
    QVERIFY(watch.sawClose);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().kind, Request::Confirmation);
    QCOMPARE(requests.first().text, QStringLiteral("确认退出Harvelo吗?"));
    // A close that went through stops the pacing; a refused one leaves the
    // window as it was, hidden or shown.
    QCOMPARE(window->session->pacingTimer().isActive(), !closed);
    // Visible in one row only, No while shown: a close hides the window, and a refusal does not
    // bring a hidden one back.
    QCOMPARE(window->isVisible(), !closed && !hiddenFirst);
    window->removeEventFilter(&watch);
    window->session->pacingTimer().stop();
}

void TestTrayCommands::aboutWhileHiddenShowsTheBoxAlone()
{
    trigger(window->tray->hideAction);
    AboutDialog *about = window->aboutDialog;
    bool boxShown = false;
    // Starts at the failing value, so the test cannot pass unless the poll really looked while the
    // box was open.
    bool windowShown = true;
    // Polled: the box's own loop runs inside the menu command.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!about->isVisible())
            return;
        poll.stop();
        boxShown = true;
        windowShown = window->isVisible();
        about->accept();
    });
    poll.start();
    window->tray->aboutAction->trigger();
    QTRY_VERIFY(boxShown);
    QVERIFY(!windowShown);
    QTRY_VERIFY(!about->isVisible());
    QVERIFY(!window->isVisible());
    QVERIFY(window->tray->showAction->isEnabled());
}

// An open dialog goes into the tray with the window and comes back with it
// when a tray command needs the window, in front; its modal loop runs on
// meanwhile (hiding it must not answer it).
void TestTrayCommands::dialogsGoIntoTheTrayWithTheWindow()
{
    AboutDialog *about = window->aboutDialog;
    // Moves forward one stage at a time: 0 waits for the box and hides, 1 waits for the window to
    // go and asks for the box again, 2 waits for the window to return and closes the box.
    int step = 0;
    int unanswered = 0;
    bool hiddenWithTheWindow = false;
    bool backInFront = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (step == 0 && about->isVisible()) {
            // Advanced before the trigger, so a timer tick arriving while the command runs cannot
            // repeat this stage.
            step = 1;
            window->tray->hideAction->trigger();
        } else if (step == 1 && !window->isVisible()) {
            step = 2;
            hiddenWithTheWindow = !about->isVisible();
            // The box is still open in its first loop, so this command has to bring it back with
            // the window.
            window->tray->aboutAction->trigger();
        } else if (step == 2 && (window->isVisible() || ++unanswered > 300)) {
            // (Given up on after a while, so a failure ends the box's loop.)
            step = 3;
            poll.stop();
            // Visible is not enough: the box must also be the active modal widget, the one taking
            // input.
            backInFront = about->isVisible() && QApplication::activeModalWidget() == about;
            about->accept();
        }
    });
    poll.start();
    // Blocks here, so the poll has to be running already; its ticks arrive inside the box's loop.
    window->showAbout(); // returns when the box is closed
    // A smaller number means the box closed before the sequence was through, for example because
    // hiding it ended its loop.
    QCOMPARE(step, 3);
    QVERIFY(hiddenWithTheWindow);
    QVERIFY(backInFront);
    QVERIFY(!about->isVisible());
    QVERIFY(window->isVisible());
    QVERIFY(exactlyOneOfShowAndHide());
}

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TestTrayCommands)
#include "tst_traycommands.moc"
