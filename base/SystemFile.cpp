#include "base/SystemFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#define NOMINMAX
#include <io.h>
#include <windows.h>
#endif

namespace SystemFile {

namespace {

constexpr char16_t EscapeBase = 0xDC00; // a foreign byte b travels as EscapeBase + b (b >= 0x80)

bool isEscape(QStringView name, qsizetype i)
{
    const char16_t c = name[i].unicode();
    // The low half of a real pair can fall in the same range: U+1F480 is D83D DC80. Looking at the
    // unit before it keeps that half from being taken for the byte 0x80.
    return c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF && (i == 0 || !name[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at p[0..n), or 0 when there is none.
qsizetype utf8Length(const uchar *p, qsizetype n)
{
    const uchar b = p[0];
    if (b < 0x80)
        return 1;
    qsizetype length;
    uchar low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0; // no overlong forms
        if (b == 0xED)
            high = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        if (b == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so nothing past the end is read: a cut-off E4 BD at the end
    // gives 0, and nameFromBytes then escapes both bytes one by one.
    if (n < length || p[1] < low || p[1] > high)
        return 0;
    for (qsizetype k = 2; k < length; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    return length;
}

#ifdef Q_OS_UNIX
QByteArray native(const QString &path)
{
    return nameToBytes(path);
}

bool statFile(const QString &path, struct stat &st)
{
    return ::stat(native(path).constData(), &st) == 0;
}
#endif

} // namespace

QString nameFromBytes(QByteArrayView bytes)
{
#ifdef Q_OS_UNIX
    QString name;
    name.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype run = 0; // start of the valid UTF-8 not yet added
    for (qsizetype i = 0; i < n;) {
        const qsizetype length = utf8Length(p + i, n - i);
        if (length > 0) {
            i += length;
            continue;
        }
        // For the bytes 61 FF 62 this adds the letter a, then U+DCFF, and moves the run to 62,
        // which is added after the loop.
        name += QString::fromUtf8(bytes.sliced(run, i - run));
        name += QChar(char16_t(EscapeBase + p[i]));
        run = ++i;
    }
    name += QString::fromUtf8(bytes.sliced(run));
    return name;
#else
    return QString::fromLocal8Bit(bytes);
#endif
}

QByteArray nameToBytes(QStringView name)
{
#ifdef Q_OS_UNIX
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype run = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isEscape(name, i))
            continue;
        bytes += name.sliced(run, i - run).toUtf8();
        bytes += char(name[i].unicode() - EscapeBase);
        run = i + 1;
    }
    bytes += name.sliced(run).toUtf8();
    return bytes;
#else
    return name.toLocal8Bit();
#endif
}

bool hasForeignBytes(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isEscape(name, i))
            return true;
    return false;
}

Opened openForReading(QFile &file, const QString &path, Accept accept, QIODevice::OpenMode mode)
{
    Opened opened;
    mode |= QIODevice::ReadOnly;
#ifdef Q_OS_UNIX
    // Without O_NONBLOCK, opening a FIFO for reading waits for a writer,
    // possibly for ever; with it, a FIFO is open at once and can be looked at.
    const int flags = O_RDONLY | O_CLOEXEC | (accept == Accept::RegularOnly ? O_NONBLOCK : 0);
    int fd;
    do
        fd = ::open(native(path).constData(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        opened.error = errno;
        return opened;
    }
    // Asked of the descriptor and not of the name, so the file judged is the file read, even if
    // the name is pointed elsewhere meanwhile.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        opened.error = errno;
        ::close(fd);
        return opened;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        opened.error = EISDIR;
        return opened;
    }
    opened.regular = S_ISREG(st.st_mode);
    opened.size = opened.regular ? qint64(st.st_size) : 0;
    // O_NONBLOCK was needed only to get past the open; for a regular file it is cleared again, so
    // the caller gets a descriptor in the ordinary blocking mode.
    if (accept == Accept::RegularOnly) {
        if (!opened.regular) {
            ::close(fd);
            return opened;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    // Once this succeeds, file owns the descriptor and closes it; until then every way out has to
    // close it here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        opened.error = EIO;
        return opened;
    }
    opened.open = true;
    return opened;
#else
    const QFileInfo info(path);
    opened.regular = !info.exists() || info.isFile();
    if (accept == Accept::RegularOnly && !opened.regular)
        return opened;
    file.setFileName(path);
    if (!file.open(mode)) {
        opened.error = info.exists() ? (info.isDir() ? 21 : 13) : 2; // EISDIR, EACCES, ENOENT
        return opened;
    }
    opened.size = file.size();
    opened.open = true;
    return opened;
#endif
}

bool isRegularOrMissing(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    // ENOTDIR means that a part of the path before its end is no folder, so nothing can exist
    // there. Other failures give false.
    if (!statFile(path, st))
        return errno == ENOENT || errno == ENOTDIR;
    return S_ISREG(st.st_mode);
#else
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
#endif
}

Entry lookAt(const QString &path)
{
    Entry entry;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            entry.error = errno;
        return entry;
    }
    entry.own = st.st_uid == ::geteuid();
    if (S_ISREG(st.st_mode))
        entry.kind = Kind::Regular;
    else if (S_ISDIR(st.st_mode))
        entry.kind = Kind::Folder;
    else if (S_ISLNK(st.st_mode))
        entry.kind = Kind::Link;
    else if (S_ISFIFO(st.st_mode))
        entry.kind = Kind::Pipe;
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        entry.kind = Kind::Device;
    else if (S_ISSOCK(st.st_mode))
        entry.kind = Kind::Socket;
    else
        entry.kind = Kind::Other;
#else
    const QFileInfo info(path);
    if (info.isSymLink())
        entry.kind = Kind::Link;
    else if (!info.exists())
        entry.kind = Kind::Missing;
    else if (info.isDir())
        entry.kind = Kind::Folder;
    else if (info.isFile())
        entry.kind = Kind::Regular;
    else
        entry.kind = Kind::Other;
#endif
    return entry;
}

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Missing: return QStringLiteral("不存在的文件");
    case Kind::Regular: return QStringLiteral("普通文件");
    case Kind::Folder: return QStringLiteral("文件夹");
    case Kind::Link: return QStringLiteral("符号链接");
    case Kind::Pipe: return QStringLiteral("命名管道");
    case Kind::Device: return QStringLiteral("设备文件");
    case Kind::Socket: return QStringLiteral("套接字");
    case Kind::Other: break;
    }
    return QStringLiteral("特殊文件");
}

QString foreignText(const Entry &entry)
{
    if (entry.isOwnRegularOrMissing())
        return {};
    if (entry.error != 0)
        return QStringLiteral("无法查看的文件");
    if (entry.own)
        return kindText(entry.kind);
    return QStringLiteral("其他用户的") + kindText(entry.kind);
}

bool openOwnRegular(QFile &file, const QString &path, bool *created, QString *problem)
{
    if (created)
        *created = false;
    if (problem)
        problem->clear();
    const auto refuse = [&](const Entry &entry) {
        if (problem)
            *problem = foreignText(entry);
        return false;
    };
    const Entry before = lookAt(path);
    if (!before.isOwnRegularOrMissing() && before.error == 0)
        return refuse(before);
#ifdef Q_OS_UNIX
    // O_NOFOLLOW: a link put in the name since it was looked at is refused
    // (ELOOP), not followed. O_NONBLOCK: a FIFO put there is opened without
    // waiting for a reader (or refused, ENXIO), and never written: it is
    // looked at below and closed. O_NOCTTY: a terminal never becomes ours.
    const QByteArray name = native(path);
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd;
    do
        fd = ::open(name.constData(), flags);
    while (fd < 0 && errno == EINTR);
    bool made = false;
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL: whatever appeared in the name meanwhile is not ours to take.
        do
            fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0666);
        while (fd < 0 && errno == EINTR);
        made = fd >= 0;
    }
    if (fd < 0) {
        const int error = errno;
        const Entry now = lookAt(path);
        if (!now.isOwnRegularOrMissing() && now.error == 0)
            return refuse(now);
        errno = error;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        Entry now = lookAt(path);
        if (now.isOwnRegularOrMissing())
            now.kind = Kind::Other; // swapped back since: still not what was opened
        return refuse(now);
    }
    // A regular file's writes never wait, O_NONBLOCK or not; cleared all the
    // same, so that a short write can only mean a full disk.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Unbuffered: a write the system took only part of leaves nothing in a
    // buffer that would keep a cut back to whole lines from happening, or
    // land later.
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (created)
        *created = made;
    return true;
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    if (created)
        *created = before.kind == Kind::Missing;
    return true;
#endif
}

bool sameExistingFile(const QString &a, const QString &b)
{
#ifdef Q_OS_UNIX
    struct stat sa, sb;
    // Node numbers are unique only within one device, hence both are compared. stat follows links,
    // so a link matches its target, and so do two hard links to one file.
    return statFile(a, sa) && statFile(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#else
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
#endif
}

bool sameFile(const QString &a, const QString &b)
{
    // Asked of the system by the names' own bytes: a name that is not UTF-8
    // must not be taken for another one that Qt decodes alike.
    if (exists(a) && exists(b))
        return sameExistingFile(a, b);
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

bool exists(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    return statFile(path, st);
#else
    return QFileInfo::exists(path);
#endif
}

qint64 size(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    return statFile(path, st) ? qint64(st.st_size) : -1;
#else
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
#endif
}

ByteNamedSaveFile::ByteNamedSaveFile(const QString &path) : m_target(nameToBytes(path)) {}

ByteNamedSaveFile::~ByteNamedSaveFile()
{
    close();
#ifdef Q_OS_UNIX
    if (!m_committed && !m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
#endif
}

bool ByteNamedSaveFile::openNew()
{
#ifdef Q_OS_UNIX
    // Beside the target because rename cannot cross file systems. mkostemp overwrites the X's in
    // place, so m_temporary then holds the real name.
    m_temporary = m_target + ".XXXXXX";
    const int fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        m_temporary.clear();
        return false;
    }
    // The permissions the target has, or those a new file gets.
    struct stat st;
    mode_t permissions;
    // mkostemp creates the file for its owner only, and without this step that mode would replace
    // the target's at the rename.
    if (::stat(m_target.constData(), &st) == 0) {
        permissions = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a mask of 0022 a new file gets 0644.
        permissions = 0666 & ~mask;
    }
    ::fchmod(fd, permissions);
    // Unbuffered, so the fsync in commit finds the written bytes already with the system. When
    // this open fails, m_temporary stays set and the destructor removes the file.
    if (!open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    return false; // names are text there, and QSaveFile takes every one
#endif
}

bool ByteNamedSaveFile::commit()
{
#ifdef Q_OS_UNIX
    // The contents are synced before the name changes hands; the other way round, a crash could
    // leave the target's name on an incomplete file.
    if (!isOpen() || error() != QFileDevice::NoError || ::fsync(handle()) != 0)
        return false;
    close();
    if (error() != QFileDevice::NoError || ::rename(m_temporary.constData(), m_target.constData()) != 0)
        return false;
    m_committed = true;
    return true;
#else
    return false;
#endif
}

bool syncData(QFile &file)
{
    // flush moves Qt's buffer to the system first, as the sync below covers only what the system
    // has.
    if (!file.isOpen() || !file.flush())
        return false;
#if defined(Q_OS_UNIX)
    int result;
    do {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
        result = ::fdatasync(file.handle());
#else
        result = ::fsync(file.handle());
#endif
    } while (result != 0 && errno == EINTR);
    return result == 0;
#elif defined(Q_OS_WIN)
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle);
#else
    return true;
#endif
}

bool syncFolder(const QString &folder)
{
#if defined(Q_OS_UNIX)
    const QByteArray name = nameToBytes(folder);
    // O_DIRECTORY makes the open fail when the name is not a folder.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
#else
    // NTFS journals its folder entries; there is nothing to open a folder for.
    Q_UNUSED(folder);
    return true;
#endif
}

} // namespace SystemFile
