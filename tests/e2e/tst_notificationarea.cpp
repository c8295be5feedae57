// The installed program on a desktop of its own: an X server (Xvfb) with a
// real window manager (openbox) and, where the test wants one, a real
// notification area (trayer, an XEmbed tray). Driven as a user would, with
// xdotool: minimising hides the window to the tray, a click on the icon
// brings it back where it was, the icon's menu shows the about box and asks
// the exit question; with no tray a minimise stays an ordinary minimise.
// While a dialog is open the icon and its menu still answer, the dialogs go
// into the tray and come back with the window, and minimising a dialog never
// leaves the program out of reach. On a screen smaller than the window was
// designed for, it opens inside the screen with every command in reach.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// An X server with openbox and, if asked, trayer; everything it started ends
// with it.
class Desktop
{
public:
    ~Desktop()
    {
        // Asked to end first, so that Xvfb takes its socket and lock file
        // with it and the next desktop does not meet them.
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
            end(it->get());
    }

    // Empty when the desktop is up, else what failed.
    QString start(bool withTray, QSize screen = QSize(1024, 768))
    {
        // A display number of its own, well away from the low numbers that
        // other virtual displays on this machine take first.
        for (int attempt = 0; attempt < 20 && m_display.isEmpty(); ++attempt) {
            const int number = 300 + int(QRandomGenerator::global()->bounded(600));
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) || displayInUse(number))
                continue;
            // -displayfd: it writes the number once it is ready for clients.
            // -noreset: a short-lived client (xprop) leaving must not reset
            // the server while the window manager is connecting.
            QProcess *xvfb = spawn(QStringLiteral("Xvfb"),
                                   {QLatin1Char(':') + QString::number(number), QStringLiteral("-displayfd"),
                                    QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                                    QStringLiteral("0"),
                                    QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                                    QStringLiteral("-nolisten"),
                                    QStringLiteral("tcp")},
                                   false);
            if (!xvfb)
                return QStringLiteral("Xvfb did not start");
            // Ours once it says it is ready and is still running (it ends at
            // once if someone else has the number).
            if (QTest::qWaitFor([&] { return xvfb->canReadLine() || xvfb->state() == QProcess::NotRunning; }, 15000)
                && xvfb->state() == QProcess::Running && xvfb->readLine().trimmed() == QByteArray::number(number))
                m_display = QLatin1Char(':') + QString::number(number);
        }
        if (m_display.isEmpty())
            return QStringLiteral("no free display for Xvfb");

        QProcess *openbox = spawn(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!openbox)
            return QStringLiteral("openbox did not start");
        // The window manager is up once it has announced itself on the root window.
        QString announced;
        if (!QTest::qWaitFor([&] { return (announced = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}))
                                              .contains(QLatin1String("window id")); },
                             15000))
            return QStringLiteral("openbox did not take over display %1 (openbox %2, exit %3, says: %4; xprop: %5)")
                .arg(m_display, openbox->state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"),
                     QString::number(openbox->exitCode()), QString::fromLocal8Bit(openbox->readAll()), announced);
        if (withTray) {
            // Now and then (about one start in forty on a busy machine)
            // trayer creates its panel and never gets it mapped, with both it
            // and openbox idle. That is the test desktop failing to come up,
            // before the program is started, so trayer is started again.
            QString failure;
            for (int attempt = 1; attempt <= 3; ++attempt) {
                QProcess *trayer = spawn(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                                                      QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                                      QStringLiteral("--height"), QStringLiteral("24")});
                if (!trayer)
                    return QStringLiteral("trayer did not start");
                // The tray has its selection once its panel window is mapped.
                if (QTest::qWaitFor([&] { return !visibleWindows(QStringLiteral("--class"), QStringLiteral("^trayer$")).isEmpty(); },
                                    8000))
                    return {};
                failure = QStringLiteral("trayer's panel did not appear (trayer %1, exit %2, says: %3)")
                              .arg(trayer->state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"),
                                   QString::number(trayer->exitCode()), QString::fromLocal8Bit(trayer->readAll()));
                qWarning("%s; attempt %d of 3", qPrintable(failure), attempt);
                end(trayer);
            }
            return failure;
        }
        return {};
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No session bus: the icon goes to the XEmbed tray, not to a
        // notifier service some other desktop on this machine may run.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        return env;
    }

    QString run(const QString &program, const QStringList &args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, args);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QString xdotool(const QStringList &args) const { return run(QStringLiteral("xdotool"), args); }

    QList<qulonglong> visibleWindows(const QString &how, const QString &pattern) const
    {
        QList<qulonglong> ids;
        for (const QString &id : xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), how, pattern})
                                     .split(u'\n', Qt::SkipEmptyParts))
            ids.append(id.toULongLong());
        return ids;
    }

    QRect geometry(qulonglong id) const
    {
        const QString shell =
            xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(id)});
        auto field = [&shell](const char *name) {
            return QRegularExpression(QLatin1String("%1=(-?\\d+)").arg(QLatin1String(name))).match(shell).captured(1).toInt();
        };
        return QRect(field("X"), field("Y"), field("WIDTH"), field("HEIGHT"));
    }

    // The newest visible window whose title matches and that is big enough
    // to be a real window (Qt keeps tiny helper windows of its own).
    qulonglong findWindow(const QString &title) const
    {
        const QList<qulonglong> ids = visibleWindows(QStringLiteral("--name"), title);
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            const QRect r = geometry(*it);
            if (r.width() >= 100 && r.height() >= 50)
                return *it;
        }
        return 0;
    }

    qulonglong waitForWindow(const QString &title, int timeoutMs = 30000) const
    {
        qulonglong id = 0;
        (void)QTest::qWaitFor([&] { return (id = findWindow(title)) != 0; }, timeoutMs);
        return id;
    }

    // The windows the window manager manages (a taskbar shows these).
    QList<qulonglong> managedWindows() const
    {
        QList<qulonglong> ids;
        const QString list = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
        auto matches = QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")).globalMatch(list);
        while (matches.hasNext())
            ids.append(matches.next().captured(0).mid(2).toULongLong(nullptr, 16));
        return ids;
    }

    // "Normal", "Iconic", or "Withdrawn" when the window has left the window manager.
    QString wmState(qulonglong id) const
    {
        const QString state = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("WM_STATE")});
        const auto m = QRegularExpression(QStringLiteral("window state: (\\w+)")).match(state);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("Withdrawn");
    }

    bool viewable(qulonglong id) const
    {
        return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)})
            .contains(QLatin1String("IsViewable"));
    }

    // Hidden to the tray: not on screen and not managed (no taskbar entry),
    // as opposed to minimised (managed, iconic).
    bool hiddenToTray(qulonglong id) const { return !viewable(id) && !managedWindows().contains(id); }
    bool shownNormally(qulonglong id) const
    {
        return viewable(id) && managedWindows().contains(id) && wmState(id) == QLatin1String("Normal");
    }

    // The program's icon as the tray holds it: a small viewable window of
    // the program inside the tray's panel.
    qulonglong trayIcon(const QString &programName) const
    {
        for (qulonglong id : visibleWindows(QStringLiteral("--classname"), programName)) {
            const QRect r = geometry(id);
            if (r.width() > 4 && r.width() <= 64 && r.height() > 4 && r.height() <= 64)
                return id;
        }
        return 0;
    }

    void clickOn(qulonglong window, int button) const
    {
        const QRect r = geometry(window);
        xdotool({QStringLiteral("mousemove"), QString::number(r.center().x()), QString::number(r.center().y())});
        xdotool({QStringLiteral("click"), QString::number(button)});
    }

    void key(const QString &name) const { xdotool({QStringLiteral("key"), name}); }

    QString display() const { return m_display; }

private:
    // Asked to end, and killed if it does not.
    static void end(QProcess *process)
    {
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // Whether an X server listens on that display number.
    static bool displayInUse(int number)
    {
        QFile sockets(QStringLiteral("/proc/net/unix"));
        if (!sockets.open(QIODevice::ReadOnly))
            return false;
        const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(number) + '\n';
        return sockets.readAll().contains(name);
    }

    QProcess *spawn(const QString &program, const QStringList &args, bool withDisplay = true)
    {
        auto process = std::make_unique<QProcess>();
        if (withDisplay)
            process->setProcessEnvironment(environment());
        process->setProcessChannelMode(withDisplay ? QProcess::MergedChannels : QProcess::SeparateChannels);
        process->start(program, args);
        if (!process->waitForStarted(10000))
            return nullptr;
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    QString m_display;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

bool toolsInstalled()
{
    for (const char *tool : {"Xvfb", "openbox", "trayer", "xdotool", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    return true;
}

} // namespace

class TestNotificationArea : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void minimiseHidesToTrayAndClickBringsItBack();
    void aboutFromTrayWhileHidden();
    void exitFromTrayAnsweredNoThenYes();
    void withoutTrayMinimiseStaysAMinimise();
    void trayAnswersWhileADialogIsOpen_data();
    void trayAnswersWhileADialogIsOpen();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void secondStartBringsTheWindowBackAndEnds_data();
    void secondStartBringsTheWindowBackAndEnds();

private:
    // Starts the program on the desktop; its main window's id, or 0.
    qulonglong startProgram(bool withTray, const QString &scaleFactor = {}, QSize screen = QSize(1024, 768));
    // Clicks the command bar's button number `index` (0 for 导入).
    void clickCommand(qulonglong main, int index) const
    {
        desktop->xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(main),
                          QString::number(56 * index + 27), QStringLiteral("15")});
        desktop->xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }
    bool active(qulonglong window) const
    {
        return desktop->xdotool({QStringLiteral("getactivewindow")}).toULongLong() == window;
    }
    bool stillRunning() { return !program.waitForFinished(1500) && program.state() == QProcess::Running; }
    // Right-clicks the tray icon and picks an entry by its access key;
    // false if the menu did not open.
    bool trayMenu(const QString &accessKey);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Desktop> desktop;
    QProcess program;
    qulonglong icon = 0;
};

void TestNotificationArea::init()
{
    if (!toolsInstalled())
        QSKIP("Xvfb, openbox, trayer, xdotool or the X utilities are missing (scripts/setup.sh installs them)");
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    desktop = std::make_unique<Desktop>();
    icon = 0;
}

void TestNotificationArea::cleanup()
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
    }
    desktop.reset();
    dir.reset();
}

qulonglong TestNotificationArea::startProgram(bool withTray, const QString &scaleFactor, QSize screen)
{
    const QString failure = desktop->start(withTray, screen);
    if (!failure.isEmpty()) {
        qWarning("%s", qPrintable(failure));
        return 0;
    }
    // A copy of its own, so the settings file beside it is the test's.
    const QString exe = dir->filePath(QStringLiteral("harvelo"));
    if (!QFile::copy(QStringLiteral(HARVELO_BIN_DIR "/harvelo"), exe)) {
        qWarning("could not copy the program to %s", qPrintable(exe));
        return 0;
    }
    QProcessEnvironment env = desktop->environment();
    if (!scaleFactor.isEmpty())
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir->path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(exe, {});
    if (!program.waitForStarted()) {
        qWarning("the program did not start: %s", qPrintable(program.errorString()));
        return 0;
    }
    const qulonglong main = desktop->waitForWindow(QStringLiteral("Harvelo"));
    if (!main) {
        qWarning("no main window on %s; program %s", qPrintable(desktop->display()),
                 program.state() == QProcess::Running ? "running" : "ended");
        return 0;
    }
    if (withTray)
        (void)QTest::qWaitFor([&] { return (icon = desktop->trayIcon(QStringLiteral("harvelo"))) != 0; }, 15000);
    return main;
}

bool TestNotificationArea::trayMenu(const QString &accessKey)
{
    // The menu is up (and has the keyboard) once a window of the program of
    // a menu's size is on screen.
    const auto menuUp = [&] {
        for (qulonglong id : desktop->visibleWindows(QStringLiteral("--classname"), QStringLiteral("harvelo"))) {
            const QRect r = desktop->geometry(id);
            if (r.width() >= 80 && r.width() <= 400 && r.height() >= 100 && r.height() <= 400)
                return true;
        }
        return false;
    };
    // A right-click that comes in the moment the window has left the screen
    // is now and then answered with no menu (about one run in ten on a busy
    // machine, with the pointer on the icon). A user clicks again; so does
    // the test, and says so.
    bool up = false;
    for (int click = 1; click <= 3 && !up; ++click) {
        if (click > 1)
            qWarning("the tray icon's menu did not open; right-click %d of 3", click);
        desktop->clickOn(icon, 3);
        up = QTest::qWaitFor(menuUp, 5000);
    }
    if (!up)
        return false;
    QTest::qWait(200); // its keyboard grab follows the mapping
    desktop->key(accessKey);
    return true;
}

void TestNotificationArea::minimiseHidesToTrayAndClickBringsItBack()
{
    const qulonglong main = startProgram(true);
    QVERIFY2(main, "the main window did not appear");
    QVERIFY2(icon, "the tray icon did not appear in the notification area");
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(main), 10000);
    const QRect before = desktop->geometry(main);

    // Minimised through the window manager: hidden, and no taskbar entry.
    desktop->xdotool({QStringLiteral("windowminimize"), QString::number(main)});
    QTRY_VERIFY_WITH_TIMEOUT(desktop->hiddenToTray(main), 10000);

    // A click on the icon: back where it was.
    desktop->clickOn(icon, 1);
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(main), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(desktop->geometry(main), before, 5000);

    // 最小化显示 from the icon's menu hides it without a minimise; 显示主程序 shows it.
    QVERIFY2(trayMenu(QStringLiteral("m")), "the tray icon\'s menu did not open");
    QTRY_VERIFY_WITH_TIMEOUT(desktop->hiddenToTray(main), 10000);
    QVERIFY2(trayMenu(QStringLiteral("s")), "the tray icon\'s menu did not open");
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(main), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(desktop->geometry(main), before, 5000);
}

void TestNotificationArea::aboutFromTrayWhileHidden()
{
    const qulonglong main = startProgram(true);
    QVERIFY2(main, "the main window did not appear");
    QVERIFY2(icon, "the tray icon did not appear in the notification area");
    desktop->xdotool({QStringLiteral("windowminimize"), QString::number(main)});
    QTRY_VERIFY_WITH_TIMEOUT(desktop->hiddenToTray(main), 10000);

    // 关于本软件: the box alone, the window stays in the tray.
    QVERIFY2(trayMenu(QStringLiteral("a")), "the tray icon\'s menu did not open");
    const qulonglong about = desktop->waitForWindow(QStringLiteral("^关于本软件$"), 15000);
    QVERIFY2(about, "the about box did not appear");
    QCOMPARE(desktop->geometry(about).size(), QSize(274, 189));
    QVERIFY(desktop->hiddenToTray(main));

    // Enter closes it; the program lives on in the tray.
    desktop->xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(about)});
    desktop->key(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(!desktop->viewable(about), 10000);
    QVERIFY2(stillRunning(), "closing the about box ended the program");
    QVERIFY(desktop->hiddenToTray(main));
    desktop->clickOn(icon, 1);
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(main), 10000);
}

void TestNotificationArea::exitFromTrayAnsweredNoThenYes()
{
    const qulonglong main = startProgram(true);
    QVERIFY2(main, "the main window did not appear");
    QVERIFY2(icon, "the tray icon did not appear in the notification area");
    QVERIFY2(trayMenu(QStringLiteral("m")), "the tray icon\'s menu did not open");
    QTRY_VERIFY_WITH_TIMEOUT(desktop->hiddenToTray(main), 10000);

    // 退 出, answered no (Escape): still running, still hidden.
    QVERIFY2(trayMenu(QStringLiteral("e")), "the tray icon\'s menu did not open");
    qulonglong question = desktop->waitForWindow(QStringLiteral("^确认$"), 15000);
    QVERIFY2(question, "the exit question did not appear");
    desktop->xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(question)});
    desktop->key(QStringLiteral("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!desktop->viewable(question), 10000);
    QVERIFY2(stillRunning(), "answering no ended the program");
    QVERIFY(desktop->hiddenToTray(main));

    // Asked again and answered yes (Enter): the program ends, and its icon
    // leaves the tray.
    QVERIFY2(trayMenu(QStringLiteral("e")), "the tray icon\'s menu did not open");
    question = desktop->waitForWindow(QStringLiteral("^确认$"), 15000);
    QVERIFY2(question, "the exit question did not appear the second time");
    desktop->xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(question)});
    desktop->key(QStringLiteral("Return"));
    QVERIFY2(program.waitForFinished(20000), "answering yes did not end the program");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(desktop->trayIcon(QStringLiteral("harvelo")), qulonglong(0), 5000);
}

void TestNotificationArea::withoutTrayMinimiseStaysAMinimise()
{
    const qulonglong main = startProgram(false);
    QVERIFY2(main, "the main window did not appear");
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(main), 10000);

    // With nowhere to hide to, the window is minimised as usual: still
    // managed, iconic, and the window manager can bring it back.
    desktop->xdotool({QStringLiteral("windowminimize"), QString::number(main)});
    QTRY_COMPARE_WITH_TIMEOUT(desktop->wmState(main), QStringLiteral("Iconic"), 10000);
    QTest::qWait(1000);
    QCOMPARE(desktop->wmState(main), QStringLiteral("Iconic"));
    QVERIFY(desktop->managedWindows().contains(main));
    desktop->xdotool({QStringLiteral("windowactivate"), QString::number(main)});
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(main), 10000);
}

void TestNotificationArea::trayAnswersWhileADialogIsOpen_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("进程's message box") << 4 << QStringLiteral("^『Harvelo』 V2\\.9$");
    QTest::newRow("创建's builder") << 5 << QStringLiteral("^创建关键词列表文件$");
    QTest::newRow("合并's file dialog") << 6 << QStringLiteral("^选择待合并的数据文件$");
    QTest::newRow("退出's question") << 9 << QStringLiteral("^确认$");
}

void TestNotificationArea::trayAnswersWhileADialogIsOpen()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    const qulonglong main = startProgram(true);
    QVERIFY2(main, "the main window did not appear");
    QVERIFY2(icon, "the tray icon did not appear in the notification area");
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(main), 10000);
    clickCommand(main, button);
    const qulonglong dialog = desktop->waitForWindow(title, 15000);
    QVERIFY2(dialog, "the dialog did not appear");

    // 最小化显示 from the icon's menu: the window goes into the tray, and
    // its dialog with it.
    QVERIFY2(trayMenu(QStringLiteral("m")), "the tray icon\'s menu did not open while the dialog was open");
    QTRY_VERIFY_WITH_TIMEOUT(desktop->hiddenToTray(main), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(desktop->hiddenToTray(dialog), 10000);

    // A click on the icon: both come back, the dialog in front.
    desktop->clickOn(icon, 1);
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(main), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(dialog), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(active(dialog), 10000);

    // The dialog minimised through the window manager (which offers it
    // whatever the dialog asks for, and takes the window along): the icon
    // brings both back.
    desktop->xdotool({QStringLiteral("windowminimize"), QString::number(dialog)});
    QTRY_VERIFY_WITH_TIMEOUT(!desktop->viewable(dialog), 10000);
    QTest::qWait(500);
    desktop->clickOn(icon, 1);
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(main), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(dialog), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(active(dialog), 10000);

    // The dialog still answers as ever: Escape closes it (No, for the exit
    // question), and the program goes on.
    desktop->xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(dialog)});
    desktop->key(QStringLiteral("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!desktop->viewable(dialog), 10000);
    QVERIFY2(stillRunning(), "closing the dialog ended the program");
    QVERIFY(desktop->shownNormally(main));
}

void TestNotificationArea::windowFitsTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QSize>("expected"); // the client area, where it is known
    // At scale 2 the designed window (1376 x 1008) is larger than the screen.
    QTest::newRow("1024 x 768 at scale 2") << QSize(1024, 768) << QStringLiteral("2") << QSize();
    QTest::newRow("800 x 600 at scale 1.5") << QSize(800, 600) << QStringLiteral("1.5") << QSize();
    QTest::newRow("800 x 600 at scale 1: as designed") << QSize(800, 600) << QStringLiteral("1") << QSize(688, 504);
}

// The window opens inside the screen, frame and all: its title bar, its
// status bar and every command within reach; 退出, the last command, is
// found where the command bar put it and answers.
void TestNotificationArea::windowFitsTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QString, scale);
    QFETCH(QSize, expected);
    const qulonglong main = startProgram(false, scale, screen);
    QVERIFY2(main, "the main window did not appear");
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(main), 10000);
    const QRect client = desktop->geometry(main);
    if (expected.isValid())
        QCOMPARE(client.size(), expected);
    // The frame's extents (left, right, top, bottom) as the window manager set them.
    const QString extents = desktop->run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(main),
                                                                  QStringLiteral("_NET_FRAME_EXTENTS")});
    const auto m = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    QVERIFY2(m.hasMatch(), qPrintable(extents));
    const QRect frame = client.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                                        m.captured(4).toInt());
    QVERIFY2(QRect(QPoint(0, 0), screen).contains(frame),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4 on a screen of %5x%6")
                            .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                            .arg(screen.width()).arg(screen.height())));

    // 退出 is the tenth button: 55 x 23 at 56-pixel steps, rows of 30, as
    // many a row as the width holds (in the window's own pixels).
    const double factor = scale.toDouble();
    const int width = int(client.width() / factor);
    const int perRow = std::max(1, (width - 55) / 56 + 1);
    const QPoint exitCentre(int(((9 % perRow) * 56 + 27) * factor), int(((9 / perRow) * 30 + 3 + 11) * factor));
    desktop->xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(main),
                      QString::number(exitCentre.x()), QString::number(exitCentre.y())});
    desktop->xdotool({QStringLiteral("click"), QStringLiteral("1")});
    const qulonglong question = desktop->waitForWindow(QStringLiteral("^确认$"), 15000);
    QVERIFY2(question, "退出 did not ask");
    QVERIFY(QRect(QPoint(0, 0), screen).contains(desktop->geometry(question)));
    desktop->xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(question)});
    desktop->key(QStringLiteral("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!desktop->viewable(question), 10000);
    QVERIFY2(stillRunning(), "answering no ended the program");
}

void TestNotificationArea::secondStartBringsTheWindowBackAndEnds_data()
{
    QTest::addColumn<bool>("withTray");
    QTest::newRow("hidden in the tray") << true;
    QTest::newRow("minimised, no tray") << false;
}

void TestNotificationArea::secondStartBringsTheWindowBackAndEnds()
{
    QFETCH(bool, withTray);
    const qulonglong main = startProgram(withTray);
    QVERIFY2(main, "the main window did not appear");
    if (withTray)
        QVERIFY2(icon, "the tray icon did not appear in the notification area");
    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(main), 10000);
    const QRect before = desktop->geometry(main);
    desktop->xdotool({QStringLiteral("windowminimize"), QString::number(main)});
    if (withTray)
        QTRY_VERIFY_WITH_TIMEOUT(desktop->hiddenToTray(main), 10000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(desktop->wmState(main), QStringLiteral("Iconic"), 10000);

    // The same program from the same folder: one settings file, one owner.
    QProcess second;
    second.setProcessEnvironment(program.processEnvironment());
    second.setWorkingDirectory(dir->path());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(dir->filePath(QStringLiteral("harvelo")), {});
    QVERIFY(second.waitForStarted());
    QVERIFY2(second.waitForFinished(30000), "the second start did not end");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(desktop->shownNormally(main), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(desktop->geometry(main), before, 5000);
    QVERIFY2(stillRunning(), "the first copy ended");
    // No second main window came up meanwhile.
    QList<qulonglong> mains;
    for (qulonglong id : desktop->managedWindows())
        if (desktop->run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("WM_NAME")})
                .contains(QStringLiteral("Harvelo")))
            mains.append(id);
    QCOMPARE(mains, QList<qulonglong>{main});
}

QTEST_GUILESS_MAIN(TestNotificationArea)
#include "tst_notificationarea.moc"
