#include "app/WindowEnvironment.h"

#include "platform/Browser.h"
#include "platform/LocalAddress.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

WindowEnvironment WindowEnvironment::system()
{
    WindowEnvironment env;
    env.makeBrowser = makeWebEngineBrowser;
    env.localAddress = GetLocalIPAddress;
    env.openAddress = openWithDesktop;
    env.exeDir = QCoreApplication::applicationDirPath();
    // The settings file is named by cutting "exe" off the executable's name;
    // an executable here usually has no extension, so give it the one that
    // rule was made for.
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (QFileInfo(name).suffix().isEmpty())
        name += QLatin1String(".exe");
    env.exeFileName = name;
    env.userConfigDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/harvelo");
    env.keepListJournal = true;
    env.readPagesAside = true;
    return env;
}
