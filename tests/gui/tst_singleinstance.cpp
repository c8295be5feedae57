// One copy of the program per settings file: the first start owns it, a
// second start with the same file (however its path is spelled) asks the
// owner to show itself, another settings file is another program, and an
// owner that has gone leaves the file to the next start. The lock and the
// socket live where only the user can write; whatever else stands in their
// names is said at once, never waited on; an owner that does not answer
// (stopped) is said within the wait.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A second start asks the owner and waits for its answer, so the owner's
// event loop (here the test's own) goes on while the second claims.
SingleInstance::Claim claimBesideOwner(SingleInstance &second)
{
    auto claimed = std::async(std::launch::async, [&second] { return second.claim(); });
    while (claimed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return claimed.get();
}

// The settings file the owner process started by this test claims.
constexpr char OwnerSettingsVariable[] = "HARVELO_TEST_OWNER_SETTINGS";

// The names an older version kept in the shared temporary folder.
QString sharedName(const QString &settings, const char *suffix)
{
    const QFileInfo info(settings);
    const QString canonical = QFileInfo(info.absolutePath()).canonicalFilePath() + QLatin1Char('/') + info.fileName();
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QDir::tempPath() + QStringLiteral("/harvelo-%1-%2%3").arg(::getuid()).arg(QString::fromLatin1(key),
                                                                                   QLatin1String(suffix));
}

// A socket listening in `path`, as another program's would be; -1 when none
// could be made.
int listeningSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime; // private, as a session's runtime folder is

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QCOMPARE(QFile::permissions(m_runtime.path()) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                         | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFileDevice::Permissions());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    // Never the shared temporary folder: the runtime folder when it is the
    // user's alone, else a private folder of the program's in the cache.
    void theLockLivesWhereOnlyTheUserWrites_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("a private runtime folder") << QStringLiteral("private") << true;
        QTest::newRow("no runtime folder") << QString() << false;
        QTest::newRow("a runtime folder others can write") << QStringLiteral("open") << false;
        QTest::newRow("a link to a private folder") << QStringLiteral("link") << false;
    }

    void theLockLivesWhereOnlyTheUserWrites()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, inRuntime);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString folder = home.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QString given = folder;
        if (runtime == QLatin1String("open")) {
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        } else if (runtime == QLatin1String("link")) {
            given = home.filePath(QStringLiteral("runtime-link"));
            QVERIFY(QFile::link(folder, given));
        }
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"), oldCache = qgetenv("XDG_CACHE_HOME");
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(given));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
        const QString lock = SingleInstance(m_dir.filePath(QStringLiteral("where.ini"))).lockPath();
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        if (oldCache.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", oldCache);

        const QString expected = inRuntime ? folder : home.filePath(QStringLiteral("cache/harvelo"));
        QCOMPARE(QFileInfo(lock).absolutePath(), expected);
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(expected).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_mode & 077, mode_t(0));
    }

    // What another user (or an accident) put in the lock's or the socket's
    // name: the start goes on or says what it found, at once, and never
    // waits out the owner's answer time; nothing is sent to a socket that
    // is not the program's own.
    void namesThatAreNotTheProgramsAreNeverWaitedOn_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("secondStart");
        const QStringList things{QStringLiteral("junk"), QStringLiteral("socket"), QStringLiteral("fifo"),
                                 QStringLiteral("folder")};
        const QStringList said{QStringLiteral("其他用户的普通文件"), QStringLiteral("其他用户的套接字"),
                               QStringLiteral("其他用户的命名管道"), QStringLiteral("其他用户的文件夹")};
        for (qsizetype i = 0; i < things.size(); ++i) {
            const QByteArray thing = things[i].toLatin1();
            QTest::addRow("another user's %s as the lock", thing.constData())
                << QStringLiteral("lock") << things[i] << false << said[i] << 0;
            // A folder in the socket's name cannot be cleared away: the owner
            // runs without it, and a second start says what it finds there.
            const bool cleared = things[i] != QLatin1String("folder");
            QTest::addRow("another user's %s as the socket", thing.constData())
                << QStringLiteral("socket") << things[i] << true << (cleared ? QString() : said[i])
                << int(cleared ? SingleInstance::Claim::OtherShown : SingleInstance::Claim::Blocked);
            QTest::addRow("another user's %s as the old shared lock", thing.constData())
                << QStringLiteral("shared lock") << things[i] << true << QString()
                << int(SingleInstance::Claim::OtherShown);
            QTest::addRow("another user's %s as the old shared socket", thing.constData())
                << QStringLiteral("shared socket") << things[i] << true << QString()
                << int(SingleInstance::Claim::OtherShown);
        }
    }

    void namesThatAreNotTheProgramsAreNeverWaitedOn()
    {
        QFETCH(QString, where);
        QFETCH(QString, what);
        QFETCH(bool, starts);
        QFETCH(QString, said);
        QFETCH(int, secondStart);
        if (::geteuid() != 0)
            QSKIP("planting another user's files needs root (CI runs the tests as root)");
        const QString settings = m_dir.filePath(QStringLiteral("planted.ini"));
        SingleInstance owner(settings);
        const QString name = where == QLatin1String("lock")          ? owner.lockPath()
                             : where == QLatin1String("socket")      ? owner.serverName()
                             : where == QLatin1String("shared lock") ? sharedName(settings, ".lock")
                                                                     : sharedName(settings, ".socket");
        const QByteArray bytes = QFile::encodeName(name);
        const auto clear = [bytes] {
            ::unlink(bytes.constData());
            ::rmdir(bytes.constData());
        };
        clear();
        const std::unique_ptr<const char, std::function<void(const char *)>> cleared("", [clear](const char *) { clear(); });
        int listening = -1;
        if (what == QLatin1String("junk")) {
            QFile junk(name);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("not a lock of the program's\n");
        } else if (what == QLatin1String("socket")) {
            listening = listeningSocket(name);
            QVERIFY(listening >= 0);
            ::fcntl(listening, F_SETFL, O_NONBLOCK);
        } else if (what == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(bytes.constData(), 0666), 0);
        } else {
            QCOMPARE(::mkdir(bytes.constData(), 0777), 0);
        }
        // A user's files made by root for the test: the system's nobody.
        QCOMPARE(::lchown(bytes.constData(), 65534, 65534), 0);

        // Never taken for a silent owner (OtherSilent, after the ten seconds
        // such an owner is given): the claim either starts or says why.
        const SingleInstance::Claim claim = owner.claim();
        if (starts) {
            QCOMPARE(claim, SingleInstance::Claim::Owner);
            // The start works: a second start reaches it.
            SingleInstance second(settings);
            QSignalSpy shown(&owner, &SingleInstance::showRequested);
            QCOMPARE(int(claimBesideOwner(second)), secondStart);
            QCOMPARE(shown.size(), secondStart == int(SingleInstance::Claim::OtherShown) ? 1 : 0);
            if (!said.isEmpty())
                QVERIFY2(second.problem().contains(said), qPrintable(second.problem()));
        } else {
            QCOMPARE(claim, SingleInstance::Claim::Blocked);
            QVERIFY2(owner.problem().contains(QDir::toNativeSeparators(name)), qPrintable(owner.problem()));
            QVERIFY2(owner.problem().contains(said), qPrintable(owner.problem()));
            struct stat st;
            QCOMPARE(::lstat(bytes.constData(), &st), 0);
            QCOMPARE(st.st_uid, uid_t(65534));
        }
        if (listening >= 0) {
            // Nothing of the user's reached the other user's socket.
            QCOMPARE(::accept(listening, nullptr, nullptr), -1);
            ::close(listening);
        }
        if (where.startsWith(QLatin1String("shared"))) {
            struct stat st;
            QCOMPARE(::lstat(bytes.constData(), &st), 0); // left alone
            QCOMPARE(st.st_uid, uid_t(65534));
        }
    }

    // An owner that does not answer, as a copy stopped with kill -STOP:
    // the second start says so once the owner's answer time is out, and
    // does not take the window's showing for granted.
    void aStoppedOwnerIsSaidNotToAnswer()
    {
        const QString settings = m_dir.filePath(QStringLiteral("stopped.ini"));
        QProcess owner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(OwnerSettingsVariable), settings);
        owner.setProcessEnvironment(env);
        owner.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(owner.waitForStarted());
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT((said += owner.readAllStandardOutput()).contains("owner")
                                      || owner.state() == QProcess::NotRunning,
                                  owner.readAllStandardError().constData(), 10000);
        QVERIFY2(said.contains("owner"), QByteArray(owner.readAllStandardError() + " exit " + QByteArray::number(owner.exitCode())).constData());

        SingleInstance answered(settings);
        QCOMPARE(answered.claim(), SingleInstance::Claim::OtherShown);

        QCOMPARE(::kill(pid_t(owner.processId()), SIGSTOP), 0);
        SingleInstance second(settings);
        QCOMPARE(second.claim(), SingleInstance::Claim::OtherSilent);
        ::kill(pid_t(owner.processId()), SIGCONT);
        owner.kill();
        owner.waitForFinished();
    }
    void secondStartAsksTheOwnerToShow_data()
    {
        QTest::addColumn<QString>("secondPath");
        QTest::newRow("the same path") << QStringLiteral("folder/harvelo.ini");
        QTest::newRow("through .. and a second slash") << QStringLiteral("folder/../folder//harvelo.ini");
        QTest::newRow("through a link to the folder") << QStringLiteral("link/harvelo.ini");
    }

    void secondStartAsksTheOwnerToShow()
    {
        QFETCH(QString, secondPath);
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
        QFile::link(m_dir.filePath(QStringLiteral("folder")), m_dir.filePath(QStringLiteral("link")));

        SingleInstance owner(m_dir.filePath(QStringLiteral("folder/harvelo.ini")));
        QCOMPARE(owner.claim(), SingleInstance::Claim::Owner);
        QSignalSpy shown(&owner, &SingleInstance::showRequested);

        SingleInstance second(m_dir.filePath(secondPath));
        QCOMPARE(second.lockPath(), owner.lockPath());
        QCOMPARE(claimBesideOwner(second), SingleInstance::Claim::OtherShown);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 5000);
        QCOMPARE(shown.size(), 1);
    }

    void anotherSettingsFileIsAnotherProgram()
    {
        QVERIFY(m_dir.isValid());
        SingleInstance owner(m_dir.filePath(QStringLiteral("harvelo.ini")));
        QCOMPARE(owner.claim(), SingleInstance::Claim::Owner);
        SingleInstance renamed(m_dir.filePath(QStringLiteral("harvelo2.ini")));
        QVERIFY(renamed.lockPath() != owner.lockPath());
        QCOMPARE(renamed.claim(), SingleInstance::Claim::Owner);
    }

    void theNextStartOwnsWhatAGoneOwnerHeld()
    {
        QVERIFY(m_dir.isValid());
        const QString settings = m_dir.filePath(QStringLiteral("gone.ini"));
        {
            SingleInstance first(settings);
            QCOMPARE(first.claim(), SingleInstance::Claim::Owner);
        }
        SingleInstance next(settings);
        QCOMPARE(next.claim(), SingleInstance::Claim::Owner);
        // Its socket is its own, not the one the first left.
        SingleInstance third(settings);
        QSignalSpy shown(&next, &SingleInstance::showRequested);
        QCOMPARE(claimBesideOwner(third), SingleInstance::Claim::OtherShown);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 5000);
    }

    void aKilledOwnersLockIsTakenOver()
    {
        QVERIFY(m_dir.isValid());
        const QString settings = m_dir.filePath(QStringLiteral("killed.ini"));
        SingleInstance next(settings);
        // What a copy ended by kill -9 leaves: its lock, naming a process
        // that is gone, and its socket.
        QProcess gone;
        gone.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        gone.kill();
        QVERIFY(gone.waitForFinished());
        QFile lock(next.lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(QByteArray::number(pid) + "\nharvelo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        QFile socket(next.serverName());
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();

        QCOMPARE(next.claim(), SingleInstance::Claim::Owner);
        SingleInstance second(settings);
        QSignalSpy shown(&next, &SingleInstance::showRequested);
        QCOMPARE(claimBesideOwner(second), SingleInstance::Claim::OtherShown);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 5000);
    }
};

// Started by the test itself with OwnerSettingsVariable set: a copy that
// owns that settings file and answers until it is ended.
int main(int argc, char **argv)
{
    if (const QString settings = qEnvironmentVariable(OwnerSettingsVariable); !settings.isEmpty()) {
        QCoreApplication app(argc, argv);
        SingleInstance owner(settings);
        if (owner.claim() != SingleInstance::Claim::Owner)
            return 2;
        std::fputs("owner\n", stdout);
        std::fflush(stdout);
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_singleinstance.moc"
