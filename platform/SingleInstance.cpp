#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr QByteArrayView ShowRequest = "show\n";
// How long a second start waits for the owner: it may itself be starting
// and not listening yet.
constexpr int OwnerAnswerMs = 10000;

// The settings file as one name however it was reached (a link to the
// program's folder, "..", a second path to the same folder).
QString canonicalSettingsFile(const QString &settingsFile)
{
    const QFileInfo info(settingsFile);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

QString userTag()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString &settingsFile, QObject *parent) : QObject(parent)
{
    // Kept in the system's temporary folder, not beside the settings file:
    // a folder the user reads from should not gather the program's locks.
    // The user is part of the name, so that two users' copies never meet
    // in a shared temporary folder.
    const QByteArray key = QCryptographicHash::hash(canonicalSettingsFile(settingsFile).toUtf8(),
                                                     QCryptographicHash::Sha256)
                               .toHex()
                               .left(24);
    const QString base = QStringLiteral("harvelo-%1-%2").arg(userTag(), QString::fromLatin1(key));
    m_lockPath = QDir(QDir::tempPath()).filePath(base + QStringLiteral(".lock"));
#ifdef Q_OS_WIN
    m_serverName = base;
#else
    m_serverName = QDir(QDir::tempPath()).filePath(base + QStringLiteral(".socket"));
#endif
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // The lock is stale only when its owner is gone, never by age: a copy
    // that has run for weeks still owns its settings.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim()
{
    const QDeadlineTimer deadline(OwnerAnswerMs);
    while (true) {
        if (m_lock->tryLock(0)) {
            // A killed owner leaves its socket behind.
            QLocalServer::removeServer(m_serverName);
            m_server = new QLocalServer(this);
            m_server->setSocketOptions(QLocalServer::UserAccessOption);
            connect(m_server, &QLocalServer::newConnection, this, [this] {
                while (QLocalSocket *socket = m_server->nextPendingConnection()) {
                    // The request may be in before the socket is watched, or
                    // come with the caller's goodbye.
                    const auto take = [this, socket] {
                        if (socket->readAll().contains(ShowRequest))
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
            // Without the socket the program still runs as the one copy;
            // a second start then waits, and ends without showing it.
            m_server->listen(m_serverName);
            return Claim::Owner;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            // No lock file can be made (a full temporary folder): running
            // unguarded is better than not running.
            return Claim::Owner;
        }
        if (askOwnerToShow())
            return Claim::OtherShown;
        if (deadline.hasExpired())
            return Claim::OtherSilent;
        QThread::msleep(200);
    }
}

bool SingleInstance::askOwnerToShow()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(ShowRequest.data(), ShowRequest.size());
    if (!socket.waitForBytesWritten(1000))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return true;
}
