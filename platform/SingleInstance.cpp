#include "platform/SingleInstance.h"

#include "base/SystemFile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr QByteArrayView ShowRequest = "show\n";
// The owner's answer: it has the request. A copy that is stopped (kill
// -STOP) or hangs still takes the connection (the system queues it), so
// only an answer says that a window will come up.
constexpr QByteArrayView ShownAnswer = "shown\n";
// How long a second start waits for the owner: it may itself be starting
// and not listening yet. Short of ten seconds by the second start's own
// start-up, so that its message comes within the ten seconds the guide
// promises.
constexpr int OwnerAnswerMs = 9500;

// The settings file as one name however it was reached (a link to the
// program's folder, "..", a second path to the same folder).
QString canonicalSettingsFile(const QString &settingsFile)
{
    const QFileInfo info(settingsFile);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

#ifdef Q_OS_UNIX
// A folder only this user can enter, as the name itself (not through a link).
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 077) == 0;
}

// Where the lock and the socket live: a folder no other user can write, so
// nobody else can put a name there for this program to wait on, talk to
// or take. The session's runtime folder when it is one, otherwise a folder
// of the program's own in the user's cache folder, made private.
QString privateFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime))
        return SystemFile::nameFromBytes(runtime);
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        cache = (home.startsWith('/') ? home : QDir::homePath().toLocal8Bit()) + "/.cache";
    }
    QDir().mkpath(SystemFile::nameFromBytes(cache));
    const QByteArray own = cache + "/harvelo";
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st;
    if (::lstat(own.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    // Made by an older copy or by hand with wider rights: it is the user's.
    if ((st.st_mode & 077) != 0 && ::chmod(own.constData(), 0700) != 0)
        return {};
    return SystemFile::nameFromBytes(own);
}
#endif

} // namespace

SingleInstance::SingleInstance(const QString &settingsFile, QObject *parent) : QObject(parent)
{
    const QByteArray key = QCryptographicHash::hash(canonicalSettingsFile(settingsFile).toUtf8(),
                                                     QCryptographicHash::Sha256)
                               .toHex()
                               .left(24);
    const QString base = QStringLiteral("harvelo-%1").arg(QString::fromLatin1(key));
#ifdef Q_OS_UNIX
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return; // no lock can be made; see claim()
    m_lockPath = folder + QLatin1Char('/') + base + QStringLiteral(".lock");
    m_serverName = folder + QLatin1Char('/') + base + QStringLiteral(".socket");
#else
    m_lockPath = QDir(QDir::tempPath()).filePath(base + QStringLiteral(".lock"));
    m_serverName = base;
#endif
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // The lock is stale only when its owner is gone, never by age: a copy
    // that has run for weeks still owns its settings.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim()
{
    if (!m_lock) {
        // No private folder for the lock (a home that cannot be written):
        // running unguarded is better than not running.
        return Claim::Owner;
    }
    const QDeadlineTimer deadline(OwnerAnswerMs);
    while (true) {
        // Nothing but a regular file of the user's own is taken for the
        // lock, and it is never waited on when it is something else.
        const SystemFile::Entry lock = SystemFile::lookAt(m_lockPath);
        if (!lock.isOwnRegularOrMissing()) {
            m_problem = QStringLiteral("Harvelo 的锁文件 %1 是%2，不是本用户的普通文件，程序没有改动它。"
                                       "请查看并删除它后再启动。本次启动已取消。")
                            .arg(QDir::toNativeSeparators(m_lockPath), SystemFile::foreignText(lock));
            return Claim::Blocked;
        }
        if (m_lock->tryLock(0)) {
            listen();
            return Claim::Owner;
        }
        if (m_lock->error() != QLockFile::LockFailedError)
            return Claim::Owner; // see above
        // A lock that names no owner (cut short by a power cut) is no one's,
        // unless a copy holds it open this moment.
        qint64 pid = 0;
        QString host, application;
        if (!m_lock->getLockInfo(&pid, &host, &application) && m_lock->removeStaleLockFile())
            continue;
#ifdef Q_OS_UNIX
        // Only a socket of the user's own is talked to.
        const SystemFile::Entry socket = SystemFile::lookAt(m_serverName);
        if (socket.kind != SystemFile::Kind::Missing
            && !(socket.kind == SystemFile::Kind::Socket && socket.own && socket.error == 0)) {
            m_problem = QStringLiteral("另一个 Harvelo 正在使用设置文件，但它的应答通道 %1 是%2，不是本用户的套接字，"
                                       "无法叫出它的窗口。本次启动已取消。")
                            .arg(QDir::toNativeSeparators(m_serverName), SystemFile::foreignText(socket));
            return Claim::Blocked;
        }
        const bool listening = socket.kind == SystemFile::Kind::Socket;
#else
        const bool listening = true; // a named pipe, not a file to look at
#endif
        if (listening && askOwnerToShow(deadline))
            return Claim::OtherShown;
        if (deadline.hasExpired())
            return Claim::OtherSilent;
        QThread::msleep(std::min<qint64>(200, std::max<qint64>(deadline.remainingTime(), 1)));
    }
}

void SingleInstance::listen()
{
    // What stands in the socket's name is the user's own (the folder is
    // private): a killed owner's socket, most likely.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            // The request may be in before the socket is watched, or come
            // with the caller's goodbye.
            const auto take = [this, socket] {
                if (socket->bytesAvailable() == 0 || !socket->readAll().contains(ShowRequest))
                    return;
                if (socket->state() == QLocalSocket::ConnectedState)
                    socket->write(ShownAnswer.data(), ShownAnswer.size());
                emit showRequested();
            };
            connect(socket, &QLocalSocket::readyRead, this, take);
            connect(socket, &QLocalSocket::disconnected, this, [socket, take] {
                take();
                socket->deleteLater();
            });
            take();
        }
    });
    // Without the socket the program still runs as the one copy; a second
    // start then waits, and says that this copy does not answer.
    m_server->listen(m_serverName);
}

bool SingleInstance::askOwnerToShow(const QDeadlineTimer &deadline)
{
    const auto left = [&deadline] { return int(std::max<qint64>(deadline.remainingTime(), 1)); };
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(std::min(1000, left())))
        return false;
    socket.write(ShowRequest.data(), ShowRequest.size());
    if (!socket.waitForBytesWritten(std::min(1000, left())))
        return false;
    QByteArray answer;
    while (!answer.contains(ShownAnswer) && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(left()))
            break;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    return answer.contains(ShownAnswer);
}
