/*
 * Asks Qt for the folder, or Linux itself when no application object exists.
 */
#include "base/ExecutableFolder.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
    // Drops the file name: /opt/x/app gives /opt/x.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
#else
    return QString();
#endif
}
