#pragma once
// Small helpers the file tests share.
#include "base/Error.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// The message a failing call raises, or "<no failure>".
template<typename F>
QString failureOf(F &&f)
{
    try {
        f();
    } catch (const HarveloError &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

// Puts exactly these bytes in the file; false when it cannot.
inline bool writeBytes(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// The file's bytes, or "<missing>".
inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

#ifdef Q_OS_UNIX
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

// Something that is no regular file, made at `path`: "fifo", "device" (a
// node like /dev/null's), "socket" (bound, then left as its name) or
// "folder". False when the system refuses; a device node needs root.
inline bool makeSpecialFile(const QString &path, const QString &kind)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0666) == 0;
    if (kind == QLatin1String("device"))
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (kind == QLatin1String("folder"))
        return ::mkdir(name.constData(), 0777) == 0;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The name's own type (S_IFIFO, S_IFDIR, ...; a link not followed), 0 when missing.
inline mode_t fileType(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}
#endif
