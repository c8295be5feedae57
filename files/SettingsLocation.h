#pragma once
// Where the settings file lives. It has always been kept beside the
// executable, and a portable copy still keeps it there; but an installed
// program sits in a folder its users cannot write (/usr/bin), where every
// save would fail, so there the file moves to the user's configuration
// folder under the same name.
#include <QString>

// The folder that holds the settings file: the program's folder when the
// file is already there (a portable copy, or one the administrator put
// there) or when the folder takes new files; otherwise the user's
// configuration folder. With no configuration folder known, the program's
// folder stays, and a save there reports the refused write as it always has.
QString ChooseSettingsFolder(const QString &programFolder, bool fileBesideProgram, bool programFolderWritable,
                             const QString &userConfigFolder);

// The settings file's full path, decided afresh from what the program's
// folder shows now (whether it takes new files is tried for real, see
// FolderAccess). When the configuration folder is chosen it is created,
// so the first save can make the file there.
QString SettingsFilePath(const QString &programFolder, const QString &fileName, const QString &userConfigFolder);
