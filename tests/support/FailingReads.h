#pragma once
// Reads of one file failing on demand with an I/O error, as a failing disk
// makes them fail (no test can make a real disk do that). Qt reads files
// through the C library's read(), so this definition takes its place for
// the whole test program: include it in one source file of a test only.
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
#include <sys/types.h>
#include <unistd.h>

namespace FailingReads {
inline std::string path; // empty: every read as the system does it
inline long long allowed = 0; // bytes read before the reads fail
}

extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    using Read = ssize_t (*)(int, void *, size_t);
    static const auto next = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    if (!FailingReads::path.empty()) {
        char link[64];
        char target[PATH_MAX];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = ::readlink(link, target, sizeof target - 1);
        if (length > 0 && std::string(target, size_t(length)) == FailingReads::path) {
            if (FailingReads::allowed <= 0) {
                errno = EIO;
                return -1;
            }
            if (count > size_t(FailingReads::allowed))
                count = size_t(FailingReads::allowed);
            const ssize_t got = next(fd, buffer, count);
            if (got > 0)
                FailingReads::allowed -= got;
            return got;
        }
    }
    return next(fd, buffer, count);
}

// Reads of the file at `path` give `allowed` bytes and then fail with EIO
// while one of these lives.
struct ReadFailure
{
    ReadFailure(const QString &path, long long allowed)
    {
        FailingReads::allowed = allowed;
        FailingReads::path = QFile::encodeName(QFileInfo(path).canonicalFilePath()).toStdString();
    }
    ~ReadFailure() { FailingReads::path.clear(); }
    ReadFailure(const ReadFailure &) = delete;
    ReadFailure &operator=(const ReadFailure &) = delete;
};
#define HARVELO_CAN_FAIL_READS 1
#endif
