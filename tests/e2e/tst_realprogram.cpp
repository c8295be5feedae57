// The installed program as a user meets it: a copy of the executable in a
// folder of its own with a settings file beside it that points the search
// host at a fake service on 127.0.0.1, driven with the mouse and keyboard
// through the X server (xdotool): import, search, wait for the end of the
// run, save the results, exit.
#include "support/FakeSearchServer.h"
#include "support/XWindows.h"

#include "base/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray respond(const QByteArray &target)
{
    const QByteArray word = queryValue(target, "word");
    const int pn = queryValue(target, "pn").toInt();
    QString body;
    if (word == "%CA%D6%BB%FA+13" && pn == 0) // 手机 13, first of two pages
        body = QStringLiteral("<div>联系电话：13900000001</div><div>上一页 <a href=\"#\">下一页&gt;</a></div>");
    else if (word == "%CA%D6%BB%FA+13")
        body = QStringLiteral("<div>手机：15800000002</div><div>tel:8613900000001</div>");
    else if (word == "ab")
        body = QStringLiteral("<table><tr><td>18600000003</td></tr><tr><td>13900000001</td></tr></table>");
    return Ansi::fromUnicode(QString(QStringLiteral("<html><head><meta charset=\"gbk\"></head><body>") + body
                                     + QStringLiteral("</body></html>")));
}

bool fileContains(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(bytes);
}

} // namespace

class TestRealProgram : public QObject
{
    Q_OBJECT

private slots:
    void importSearchSaveExit()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed (scripts/setup.sh installs it)");
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test.sh provides a virtual one)");

        FakeSearchServer server(respond);
        QVERIFY(server.listen());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString exe = dir.filePath(QStringLiteral("harvelo"));
        QVERIFY(QFile::copy(QStringLiteral(HARVELO_BIN_DIR "/harvelo"), exe));
        QFile ini(dir.filePath(QStringLiteral("harvelo.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[config]\r\nhost=" + server.hostAndPort() + "\r\nspeed=1\r\nquchong=1\r\n");
        ini.close();
        const QString keywords = dir.filePath(QStringLiteral("keywords.txt"));
        QFile kw(keywords);
        QVERIFY(kw.open(QIODevice::WriteOnly));
        kw.write(Ansi::fromUnicode(u"手机 13\r\nab\r\n"));
        kw.close();

        QProcess program;
        program.setWorkingDirectory(QDir::tempPath());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(exe, {});
        QVERIFY(program.waitForStarted());
        auto cleanup = qScopeGuard([&] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
        });

        const WindowBox main = waitForWindow(QStringLiteral("Harvelo"));
        QVERIFY2(main.id, "the main window did not appear");
        const QPoint origin = main.rect.topLeft();

        // 导入: the file dialog, the keyword file's path, Enter.
        WindowBox dialog = clickFor(button(origin, 0), QStringLiteral("导入关键字列表文件"));
        QVERIFY2(dialog.id, "the import dialog did not appear");
        answer(dialog.id, keywords);
        QVERIFY(windowGone(QStringLiteral("导入关键字列表文件")));

        // 搜索: accept the proposed start position.
        const WindowBox prompt = clickFor(button(origin, 1), QStringLiteral("搜索参数设置"));
        QVERIFY2(prompt.id, "the start-position prompt did not appear");
        answer(prompt.id, QString());

        // The run: two pages of the first keyword, one of the second, then
        // the position saved at the end.
        QTRY_VERIFY2_WITH_TIMEOUT(fileContains(ini.fileName(), "process=1\r\n"),
                                  server.searchRequests.join('\n').constData(), 60000);
        QCOMPARE(server.searchRequests,
                 (QList<QByteArray>{searchTarget("%CA%D6%BB%FA+13", 0), searchTarget("%CA%D6%BB%FA+13", 10),
                                    searchTarget("ab", 0)}));

        // 保存: a name without extension gets ".txt".
        dialog = clickFor(button(origin, 3), QStringLiteral("搜索结果保存为"));
        QVERIFY2(dialog.id, "the save dialog did not appear");
        answer(dialog.id, dir.filePath(QStringLiteral("results")));
        QFile results(dir.filePath(QStringLiteral("results.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(results.exists(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), qint64(39), 5000);
        QVERIFY(results.open(QIODevice::ReadOnly));
        QCOMPARE(results.readAll(), QByteArray("13900000001\r\n15800000002\r\n18600000003\r\n"));

        // 退出: Enter answers the question with yes, and the program ends.
        const WindowBox question = clickFor(button(origin, 9), QStringLiteral("^确认$"));
        QVERIFY2(question.id, "the exit question did not appear");
        answer(question.id, QString());
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

// The test keeps a connection to the display of its own for as long as it
// runs: an X server that resets when its last client leaves drops a client
// that connects in that moment, and the program starts while short-lived
// xdotool clients come and go.
QTEST_MAIN(TestRealProgram)
#include "tst_realprogram.moc"
