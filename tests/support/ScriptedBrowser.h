#pragma once
// The scripted page source as the main window's browser, without a widget.
#include "support/ScriptedPageSource.h"

#include "app/MainWindow.h"
#include "platform/Browser.h"

#include <memory>

class ScriptedBrowser : public Scripted<BrowserAdapter>
{
public:
    QWidget *widget() override { return nullptr; }
};

// A WindowEnvironment whose browser is a ScriptedBrowser the test keeps a pointer to.
inline WindowEnvironment scriptedEnvironment(ScriptedBrowser *&browser, const QString &exeDir,
                                             QByteArray localAddress = QByteArrayLiteral("192.168.1.20"))
{
    WindowEnvironment env;
    env.makeBrowser = [&browser](QWidget *) {
        auto b = std::make_unique<ScriptedBrowser>();
        browser = b.get();
        return std::unique_ptr<BrowserAdapter>(std::move(b));
    };
    env.localAddress = [localAddress] { return localAddress; };
    env.exeDir = exeDir;
    env.exeFileName = QStringLiteral("harvelo.exe");
    return env;
}
