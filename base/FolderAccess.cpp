#include "base/FolderAccess.h"

#include <QDir>
#include <QTemporaryFile>

bool FolderAccess::canCreateFiles(const QString &folder)
{
    if (folder.isEmpty() || !QDir(folder).exists())
        return false;
    // Removed again when the probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".harvelo-probe-XXXXXX")));
    return probe.open();
}
