// The program as a package installs it: its executable in a folder the user
// cannot write (/usr/bin), a fresh home folder, a virtual display. 进程 must
// save the settings in ~/.config/harvelo/harvelo.ini, not fail on the
// program's folder.
//
// The program is the one named by HARVELO_INSTALLED_PROGRAM (the packaging
// check points it at usr/bin/harvelo unpacked from the .deb), else a copy of
// the built one in a folder of its own. Root may write any folder, so as
// root the program runs as the unprivileged user "nobody" (setpriv), for
// whom the root-owned folder is as closed as /usr/bin is to a user.
#include "support/XWindows.h"

#include "base/FolderAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_LINUX
constexpr uid_t NobodyId = 65534; // "nobody" and "nogroup" on Debian

// Hands a folder or file to the user the program runs as.
bool handOver(const QString &path, bool asNobody)
{
    return !asNobody || ::chown(QFile::encodeName(path).constData(), NobodyId, NobodyId) == 0;
}
#endif

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}

class TestInstalledProgram : public QObject
{
    Q_OBJECT

private slots:
    void progressGoesToTheConfigFolder()
    {
#ifndef Q_OS_LINUX
        QSKIP("an installed program's folder is tested on Linux");
#else
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed (scripts/setup.sh installs it)");
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test.sh provides a virtual one)");
        const bool asNobody = ::geteuid() == 0;

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Reachable for the user the program runs as; nobody can write it.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther));

        QString program = qEnvironmentVariable("HARVELO_INSTALLED_PROGRAM");
        QString ownFolder; // a folder this test made read-only, opened again at the end
        if (program.isEmpty()) {
            const QString bin = dir.filePath(QStringLiteral("usr/bin"));
            QVERIFY(QDir().mkpath(bin));
            program = bin + QStringLiteral("/harvelo");
            QVERIFY(QFile::copy(QStringLiteral(HARVELO_BIN_DIR "/harvelo"), program));
            QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
            ownFolder = bin;
        }
        auto reopen = qScopeGuard([&] {
            if (!ownFolder.isEmpty())
                QFile::setPermissions(ownFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        const QString programFolder = QFileInfo(program).absolutePath();
        if (!asNobody)
            QVERIFY2(!FolderAccess::canCreateFiles(programFolder), "the program's folder must be closed to this user");

        // A fresh home: nothing in ~/.config yet.
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(handOver(home, asNobody));
        QVERIFY(handOver(runtime, asNobody));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        // The display's key, readable by the user the program runs as.
        const QString xauthority = qEnvironmentVariable("XAUTHORITY");
        if (!xauthority.isEmpty()) {
            const QString copy = home + QStringLiteral("/.Xauthority");
            QVERIFY(QFile::copy(xauthority, copy));
            QVERIFY(handOver(copy, asNobody));
            env.insert(QStringLiteral("XAUTHORITY"), copy);
        }
        // The browser engine's own sandbox needs kernel features a container
        // may lack; this test is about the settings file.
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));

        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (asNobody)
            process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(NobodyId),
                                                     QStringLiteral("--regid=%1").arg(NobodyId),
                                                     QStringLiteral("--clear-groups"), QStringLiteral("--"), program});
        else
            process.start(program, {});
        QVERIFY(process.waitForStarted());
        auto stop = qScopeGuard([&] {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished();
            }
        });

        const WindowBox main = waitForWindow(QStringLiteral("Harvelo"));
        QVERIFY2(main.id, "the main window did not appear");

        // 进程, and the confirmation (an error box would carry the same
        // title; the file below tells them apart).
        const WindowBox box = clickFor(button(main.rect.topLeft(), 4), QStringLiteral("^『Harvelo』 V2\\.9$"));
        QVERIFY2(box.id, "no message after 进程");
        answer(box.id, QString());
        QVERIFY(windowGone(QStringLiteral("^『Harvelo』 V2\\.9$")));

        const QString settings = home + QStringLiteral("/.config/harvelo/harvelo.ini");
        QCOMPARE(contents(settings), QByteArray("[config]\r\nfilename=\r\nprocess=0\r\nquchong=0\r\nautosave=0\r\n"
                                                "speed=5\r\nmaxpage=76\r\n"));
        QVERIFY(!QFileInfo::exists(programFolder + QStringLiteral("/harvelo.ini")));

        // 退出, yes.
        const WindowBox question = clickFor(button(main.rect.topLeft(), 9), QStringLiteral("^确认$"));
        QVERIFY2(question.id, "the exit question did not appear");
        answer(question.id, QString());
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
#endif
    }
};

QTEST_GUILESS_MAIN(TestInstalledProgram)
#include "tst_installedprogram.moc"
