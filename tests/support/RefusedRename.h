#pragma once
// The last step of a whole-file write, renaming the new file over the old
// one, refused on demand, as the system refuses it when a folder has taken
// the old file's place after the new one was opened (no test can time that).
// Replacing an existing file goes through the C library's rename(), so this
// definition takes its place for the whole test program: include it in one
// source file of a test only.
#include <cerrno>
#include <cstdio>

#if defined(__linux__) && defined(__GLIBC__)
#include <dlfcn.h>

namespace RefusedRename {
inline bool active = false;
}

extern "C" int rename(const char *from, const char *to) noexcept
{
    if (RefusedRename::active) {
        errno = ENOTEMPTY; // a folder holding files is in the way
        return -1;
    }
    using Rename = int (*)(const char *, const char *);
    static const auto next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return next(from, to);
}

// Renames are refused while one of these lives.
struct RenameRefusal
{
    RenameRefusal() { RefusedRename::active = true; }
    ~RenameRefusal() { RefusedRename::active = false; }
    RenameRefusal(const RenameRefusal &) = delete;
    RenameRefusal &operator=(const RenameRefusal &) = delete;
};
#define HARVELO_CAN_REFUSE_RENAME 1
#endif
