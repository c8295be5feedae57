#pragma once
// A folder that takes no new files while the files in it may still be
// written, as a folder closed to the user is (root passes every permission
// check, so tests make one this way). Opening goes through the C library's
// open64(), so this definition takes its place for the whole test program:
// include it in one source file of a test only.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#if defined(__linux__) && defined(__GLIBC__)
#include <dlfcn.h>
#include <unistd.h>

namespace RefusedNewFiles {
inline std::string folder; // empty: nothing refused
}

extern "C" int open64(const char *path, int flags, ...)
{
    // The values of Linux's <fcntl.h>, which cannot be included beside a
    // definition of open64.
    constexpr int Create = 0100;
    constexpr int TemporaryFile = 020000000 | 0200000;
    unsigned mode = 0;
    if ((flags & Create) || (flags & TemporaryFile) == TemporaryFile) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, unsigned);
        va_end(args);
    }
    const std::string &folder = RefusedNewFiles::folder;
    if (!folder.empty() && std::strncmp(path, folder.c_str(), folder.size()) == 0) {
        const bool unnamed = (flags & TemporaryFile) == TemporaryFile;
        const bool makesFile = (flags & Create) && ::access(path, F_OK) != 0;
        if (unnamed || makesFile) {
            errno = EACCES;
            return -1;
        }
    }
    using Open = int (*)(const char *, int, ...);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
    return next(path, flags, mode);
}

// New files in the folder (and below it) are refused while one of these lives.
struct NewFileRefusal
{
    explicit NewFileRefusal(const QString &dir) { RefusedNewFiles::folder = QFile::encodeName(dir).toStdString(); }
    ~NewFileRefusal() { RefusedNewFiles::folder.clear(); }
    NewFileRefusal(const NewFileRefusal &) = delete;
    NewFileRefusal &operator=(const NewFileRefusal &) = delete;
};
#define HARVELO_CAN_REFUSE_NEW_FILES 1
#endif
