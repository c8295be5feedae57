#pragma once
// Closing one file failing with an I/O error, as closing a file on a network
// share fails when the data written before can no longer reach the server
// (no test can make a real share do that). The descriptor is closed all the
// same, as the system does. Qt closes files through the C library's
// close(), so this definition takes its place for the whole test program:
// include it in one source file of a test only.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <string>

#if defined(__linux__) && defined(__GLIBC__)
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace FailingClose {
inline std::string path; // empty: every close as the system does it
inline int failed = 0;   // closes that failed
}

extern "C" int close(int fd)
{
    using Close = int (*)(int);
    static const auto next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    if (!FailingClose::path.empty()) {
        char link[64];
        char target[PATH_MAX];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = ::readlink(link, target, sizeof target - 1);
        if (length > 0 && std::string(target, size_t(length)) == FailingClose::path) {
            next(fd);
            ++FailingClose::failed;
            errno = EIO;
            return -1;
        }
    }
    return next(fd);
}

// Closing the file at `path` (which exists) fails while one of these lives.
struct CloseFailure
{
    explicit CloseFailure(const QString &path)
    {
        FailingClose::failed = 0;
        FailingClose::path = QFile::encodeName(QFileInfo(path).canonicalFilePath()).toStdString();
    }
    ~CloseFailure() { FailingClose::path.clear(); }
    CloseFailure(const CloseFailure &) = delete;
    CloseFailure &operator=(const CloseFailure &) = delete;
};
#define HARVELO_CAN_FAIL_CLOSE 1
#endif
