// What reaches the desktop's handlers from the real program: a page in the
// pane and a file name in a message box must never get there, the maker's
// own links must. The handler is a fake xdg-open on the program's PATH that
// writes down every address it is given, so nothing is opened for real.
#include "support/FakeSearchServer.h"
#include "support/XWindows.h"

#include "base/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Three bands across the pane, each a way a page tries to hand an address to
// the desktop on a click: a mail link, a link of a scheme the browser does
// not know itself, and a script that sends the page there on any click. The
// picture at the end tells the test that the page is up.
QByteArray hostilePage()
{
    return Ansi::fromUnicode(QStringLiteral(
        "<html><head><meta charset=\"gbk\"><style>"
        "body{margin:0} .band{position:absolute;left:0;width:100%;height:100px}"
        "</style></head><body>"
        "<a class=\"band\" style=\"top:0\" href=\"mailto:owned@example.com\">mail</a>"
        "<a class=\"band\" style=\"top:110px\" href=\"ssh://127.0.0.1/owned\">ssh</a>"
        "<div class=\"band\" style=\"top:220px\">script</div>"
        "<script>document.addEventListener('click', function (e) {"
        " if (e.target.tagName !== 'A') location.href = 'harvelotest://owned'; });</script>"
        "<img src=\"/loaded.gif\">联系电话：13900000001</body></html>"));
}

class RealProgram
{
public:
    bool setUp(const QByteArray &host)
    {
        if (!m_dir.isValid())
            return false;
        m_exe = m_dir.filePath(QStringLiteral("harvelo"));
        if (!QFile::copy(QStringLiteral(HARVELO_BIN_DIR "/harvelo"), m_exe))
            return false;
        QFile ini(m_dir.filePath(QStringLiteral("harvelo.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        // A long pause: the first page stays in the pane while it is clicked.
        ini.write("[config]\r\nhost=" + host + "\r\nspeed=1000\r\nmaxpage=1\r\n");
        ini.close();
        QDir(m_dir.path()).mkdir(QStringLiteral("bin"));
        QFile opener(m_dir.filePath(QStringLiteral("bin/xdg-open")));
        if (!opener.open(QIODevice::WriteOnly))
            return false;
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + QFile::encodeName(handedOver()) + "'\n");
        opener.close();
        return opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), m_dir.filePath(QStringLiteral("bin")) + QLatin1Char(':')
                                                + env.value(QStringLiteral("PATH")));
        // No desktop of a known kind: Qt asks xdg-open, nothing else.
        env.remove(QStringLiteral("BROWSER"));
        env.remove(QStringLiteral("DEFAULT_BROWSER"));
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.remove(QStringLiteral("DESKTOP_SESSION"));
        m_program.setProcessEnvironment(env);
        m_program.setWorkingDirectory(m_dir.path());
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(m_exe, {});
        return m_program.waitForStarted();
    }

    ~RealProgram()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    qint64 pid() const { return m_program.processId(); }
    // What the fake handler was given, one address a line.
    QString handedOver() const { return m_dir.filePath(QStringLiteral("handed-over.txt")); }
    QByteArray handedOverText() const
    {
        QFile f(handedOver());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QString m_exe;
    QProcess m_program;
};

// The newest visible window of this program (by its process) whose title
// matches: other tests may run programs of the same name on the display.
WindowBox ownWindow(qint64 pid, const QString &title, int timeoutMs = 30000)
{
    WindowBox box;
    // An empty box is the answer when none came in time.
    (void)QTest::qWaitFor(
        [&] {
            const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                             QString::number(pid), QStringLiteral("--name"), title})
                                        .split(u'\n', Qt::SkipEmptyParts);
            for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
                const WindowBox candidate = geometry(it->toULongLong());
                if (candidate.rect.width() >= 100 && candidate.rect.height() >= 50) {
                    box = candidate;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return box;
}

// Clicks until this program's window of that title shows up (see clickFor).
WindowBox clickForOwn(qint64 pid, QPoint at, const QString &title)
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        click(at);
        const WindowBox box = ownWindow(pid, title, 5000);
        if (box.id)
            return box;
    }
    return {};
}

bool canDrive()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
           && !qEnvironmentVariableIsEmpty("DISPLAY");
}

// 主页 opens the maker's home page through the desktop's handler: the fake
// one is on the path and is what the program reaches, so its silence about
// everything before means something.
void expectOnlyTheHomePage(const RealProgram &program, QPoint origin)
{
    QCOMPARE(program.handedOverText(), QByteArray());
    click(button(origin, 7));
    QTRY_COMPARE_WITH_TIMEOUT(program.handedOverText(), QByteArray("http://www.example.com/\n"), 15000);
}

} // namespace

class TestDesktopHandlers : public QObject
{
    Q_OBJECT

private slots:
    // The pane navigates to http and https only; a click on a mail link, a
    // link of another scheme or a page's script going there hands nothing
    // to the desktop.
    void pageLinksOfOtherSchemesStayInside()
    {
        if (!canDrive())
            QSKIP("needs xdotool and an X display (scripts/test.sh provides both)");
        FakeSearchServer server([](const QByteArray &) { return FakeReply(hostilePage()); },
                                [](const QByteArray &target) -> std::optional<FakeReply> {
                                    if (!target.startsWith("/loaded.gif"))
                                        return std::nullopt;
                                    FakeReply r;
                                    r.contentType = "image/gif";
                                    return r;
                                });
        QVERIFY(server.listen());
        RealProgram program;
        QVERIFY(program.setUp(server.hostAndPort()));
        QFile keywords(program.path(QStringLiteral("keywords.txt")));
        QVERIFY(keywords.open(QIODevice::WriteOnly));
        keywords.write("ab\r\n");
        keywords.close();
        QVERIFY(program.start());

        const WindowBox main = ownWindow(program.pid(), QStringLiteral("Harvelo"));
        QVERIFY2(main.id, "the main window did not appear");
        const QPoint origin = main.rect.topLeft();
        const WindowBox dialog = clickForOwn(program.pid(), button(origin, 0), QStringLiteral("导入关键字列表文件"));
        QVERIFY2(dialog.id, "the import dialog did not appear");
        answer(dialog.id, keywords.fileName());
        QVERIFY(QTest::qWaitFor([&] { return !ownWindow(program.pid(), QStringLiteral("导入关键字列表文件"), 0).id; }, 15000));
        const WindowBox prompt = clickForOwn(program.pid(), button(origin, 1), QStringLiteral("搜索参数设置"));
        QVERIFY2(prompt.id, "the start-position prompt did not appear");
        answer(prompt.id, QString());
        QTRY_VERIFY_WITH_TIMEOUT(!server.otherRequests.isEmpty(), 30000);
        QTest::qWait(500); // the page laid out

        // The pane starts right of the result list, below the two bars.
        const QPoint pane = origin + QPoint(177 + 200, 30 + 28 + 8);
        for (const int band : {0, 110, 220}) {
            click(pane + QPoint(0, band + 50));
            QTest::qWait(1500);
        }
        expectOnlyTheHomePage(program, origin);
    }

    // A file name full of markup shows as the characters it is: no heading,
    // no link to click. The FIFO makes the import refuse it with a box.
    void fileNameMarkupInABoxIsNoLink()
    {
        if (!canDrive())
            QSKIP("needs xdotool and an X display (scripts/test.sh provides both)");
        RealProgram program;
        QVERIFY(program.setUp("127.0.0.1:9"));
        const QString fifo = program.path(QStringLiteral("x<h1>BIG <a href=harvelotest:fromname>LINK.txt"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(program.start());

        const WindowBox main = ownWindow(program.pid(), QStringLiteral("Harvelo"));
        QVERIFY2(main.id, "the main window did not appear");
        const QPoint origin = main.rect.topLeft();
        const WindowBox dialog = clickForOwn(program.pid(), button(origin, 0), QStringLiteral("导入关键字列表文件"));
        QVERIFY2(dialog.id, "the import dialog did not appear");
        answer(dialog.id, fifo);
        const WindowBox box = ownWindow(program.pid(), QStringLiteral("^『Harvelo』 V2.9$"));
        QVERIFY2(box.id, "the refusal did not appear");

        // Clicks all over the message, above its button: as rich text, the
        // unclosed link would cover most of it.
        QStringList clicks;
        const QRect r = box.rect;
        for (int y = r.top() + 8; y < r.bottom() - 48; y += 10)
            for (int x = r.left() + 8; x < r.right() - 8; x += 16)
                clicks << QStringLiteral("mousemove") << QString::number(x) << QString::number(y)
                       << QStringLiteral("click") << QStringLiteral("1");
        xdotool(clicks);
        QTest::qWait(1500);
        QCOMPARE(program.handedOverText(), QByteArray());
        answer(box.id, QString());
        QVERIFY(QTest::qWaitFor([&] { return !ownWindow(program.pid(), QStringLiteral("^『Harvelo』 V2.9$"), 0).id; }, 15000));
        expectOnlyTheHomePage(program, origin);
    }
};

QTEST_MAIN(TestDesktopHandlers)
#include "tst_desktophandlers.moc"
