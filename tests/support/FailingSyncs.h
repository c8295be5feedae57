#pragma once
// The calls that push written data to the disk, counted, and failing on
// demand with an I/O error as a failing disk makes them fail (no test can
// make a real disk do that); and a folder that cannot be opened to make its
// entries durable. The program syncs through the C library's fdatasync()
// and fsync() and opens a folder with open(), so these definitions take
// their place for the whole test program: include it in one source file of
// a test only.
#include <cerrno>
#include <cstdarg>

#if defined(__linux__) && defined(__GLIBC__)
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FailingSyncs {

// What reached the system while counting.
inline int fileSyncs = 0;   // fdatasync or fsync of anything but a folder
inline int folderSyncs = 0; // fsync or fdatasync of a folder
inline int folderOpens = 0; // open() that gave a folder

enum class Failing { Nothing, FileSync, FolderSync, FolderOpen };
inline Failing failing = Failing::Nothing;

inline bool isFolder(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

using Sync = int (*)(int);

inline int sync(int fd, Sync next)
{
    const bool folder = isFolder(fd);
    ++(folder ? folderSyncs : fileSyncs);
    if (failing == (folder ? Failing::FolderSync : Failing::FileSync)) {
        errno = EIO;
        return -1;
    }
    return next(fd);
}

} // namespace FailingSyncs

extern "C" int fdatasync(int fd)
{
    static const auto next = reinterpret_cast<FailingSyncs::Sync>(dlsym(RTLD_NEXT, "fdatasync"));
    return FailingSyncs::sync(fd, next);
}

extern "C" int fsync(int fd)
{
    static const auto next = reinterpret_cast<FailingSyncs::Sync>(dlsym(RTLD_NEXT, "fsync"));
    return FailingSyncs::sync(fd, next);
}

extern "C" int open(const char *path, int flags, ...)
{
    // O_CREAT and O_TMPFILE as Linux has them on x86 and most others:
    // <fcntl.h> stays out of a header that defines open itself.
    constexpr int Create = 0100;
    constexpr int TemporaryFile = 020000000 | 0200000;
    unsigned mode = 0;
    if ((flags & Create) || (flags & TemporaryFile) == TemporaryFile) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, unsigned);
        va_end(args);
    }
    using Open = int (*)(const char *, int, ...);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    const int fd = next(path, flags, mode);
    if (fd >= 0 && FailingSyncs::isFolder(fd)) {
        ++FailingSyncs::folderOpens;
        if (FailingSyncs::failing == FailingSyncs::Failing::FolderOpen) {
            ::close(fd);
            errno = EIO;
            return -1;
        }
    }
    return fd;
}

// Counts the syncs and folder opens from nothing, and makes `failing` fail,
// while one of these lives.
struct SyncWatch
{
    explicit SyncWatch(FailingSyncs::Failing failing = FailingSyncs::Failing::Nothing)
    {
        FailingSyncs::fileSyncs = FailingSyncs::folderSyncs = FailingSyncs::folderOpens = 0;
        FailingSyncs::failing = failing;
    }
    ~SyncWatch() { FailingSyncs::failing = FailingSyncs::Failing::Nothing; }
    SyncWatch(const SyncWatch &) = delete;
    SyncWatch &operator=(const SyncWatch &) = delete;
};
#define HARVELO_CAN_FAIL_SYNCS 1
#endif
