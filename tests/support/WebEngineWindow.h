#pragma once
// The real window with the real browser, started as the program starts it
// from a folder of the test's own: its settings file is
// <folder>/harvelo.ini. The local address is fixed, so the window's texts do
// not depend on the machine. Pages are read aside, as in the program.
#include "app/MainWindow.h"
#include "platform/Browser.h"

#include <QString>

#include <memory>

inline std::unique_ptr<MainWindow> showWebEngineWindow(const QString &folder)
{
    WindowEnvironment env;
    env.makeBrowser = makeWebEngineBrowser;
    env.localAddress = [] { return QByteArrayLiteral("192.168.1.20"); };
    env.exeDir = folder;
    env.exeFileName = QStringLiteral("harvelo.exe");
    env.readPagesAside = true;
    auto w = std::make_unique<MainWindow>(env);
    w->show();
    return w;
}
