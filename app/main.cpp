#include "app/AboutDialog.h"
#include "app/FileCommands.h"
#include "app/MainWindow.h"
#include "app/KeywordBuilderDialog.h"
#include "app/TrayCommands.h"
#include "base/AnsiText.h"
#include "files/Settings.h"
#include "files/SettingsLocation.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"
#include "resources/Pictures.h"

#include <QDir>

int main(int argc, char **argv)
{
    Application::prepareEnvironment();
    Application app(argc, argv);
    QApplication::setApplicationName(Dialogs::applicationTitle());
    QApplication::setWindowIcon(programIcon());
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("harvelo"));

    // One copy per settings file: a second start shows the running copy's
    // window and ends, before it reads or writes anything of its own.
    WindowEnvironment env = WindowEnvironment::system();
    const QString settingsFile = SettingsFilePath(
        env.exeDir, Ansi::toUnicode(SettingsFileName(Ansi::fromUnicode(env.exeFileName))), env.userConfigDir);
    SingleInstance instance(settingsFile);
    switch (instance.claim()) {
    case SingleInstance::Claim::Owner:
        break;
    case SingleInstance::Claim::OtherShown:
        return 0;
    case SingleInstance::Claim::OtherSilent:
        Dialogs::showWarning(nullptr, QStringLiteral("另一个 Harvelo 正在使用设置文件 %1，但没有应答，本次启动已取消。")
                                          .arg(QDir::toNativeSeparators(settingsFile)));
        return 1;
    case SingleInstance::Claim::Blocked:
        Dialogs::showWarning(nullptr, instance.problem());
        return 1;
    }

    // The main window, then the about box and the keyword list builder; the
    // two dialogs stay hidden until shown modally and live as long as the
    // main window, which owns them. They are made once the window is on
    // screen (decoding the about box's pictures is most of it): nothing can
    // ask for them before the event loop runs.
    MainWindow window(env);
    QObject::connect(&instance, &SingleInstance::showRequested, &window, [&window] { window.tray->showWindow(); });
    window.show();
    auto *about = new AboutDialog(window.environment().openAddress, &window);
    auto *builder = new KeywordBuilderDialog(&window);
    for (QWidget *w : {static_cast<QWidget *>(&window), static_cast<QWidget *>(about),
                            static_cast<QWidget *>(builder)})
        w->setWindowIcon(programIcon());
    window.aboutDialog = about;
    window.files->keywordBuilder = builder;
    return app.exec();
}
