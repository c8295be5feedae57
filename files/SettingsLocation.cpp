/*
 * Keeps the choice of folder a pure function of its arguments, while the path builder does the
 * disk checks that feed it and creates the folder if needed.
 */
#include "files/SettingsLocation.h"

#include "base/FolderAccess.h"

#include <QDir>
#include <QFileInfo>

QString ChooseSettingsFolder(const QString &programFolder, bool fileBesideProgram, bool programFolderWritable,
                             const QString &userConfigFolder)
{
    if (fileBesideProgram || programFolderWritable || userConfigFolder.isEmpty())
        return programFolder;
    return userConfigFolder;
}

QString SettingsFilePath(const QString &programFolder, const QString &fileName, const QString &userConfigFolder)
{
    const QString besideProgram = QDir(programFolder).filePath(fileName);
    // Only asked for when the file is not there already: the probe touches the disk.
    const bool exists = QFileInfo::exists(besideProgram);
    // False also when the file exists and no probe ran; the choice is unaffected, since existence
    // alone already selects the program's folder.
    const bool writable = !exists && FolderAccess::canCreateFiles(programFolder);
    const QString folder = ChooseSettingsFolder(programFolder, exists, writable, userConfigFolder);
    if (folder == programFolder)
        return besideProgram;
    // Makes missing parents too, and succeeds if the folder is already there, so repeated calls do
    // no harm.
    QDir().mkpath(folder);
    return QDir(folder).filePath(fileName);
}
