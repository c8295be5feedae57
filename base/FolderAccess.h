#pragma once
// Whether the program may put files in a folder.
#include <QString>

namespace FolderAccess {
// True when a new file can be created in the folder right now. Tried for
// real rather than read from permission bits: those say nothing on some
// systems (access rights kept in lists) and ignore read-only mounts.
bool canCreateFiles(const QString &folder);
}
