#include "app/AboutDialog.h"
#include "app/FileCommands.h"
#include "app/MainWindow.h"
#include "app/KeywordBuilderDialog.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "resources/Pictures.h"

int main(int argc, char **argv)
{
    Application::prepareEnvironment();
    Application app(argc, argv);
    QApplication::setApplicationName(Dialogs::applicationTitle());
    QApplication::setWindowIcon(programIcon());
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("harvelo"));

    // The main window, then the about box and the keyword list builder; the
    // two dialogs stay hidden until shown modally and live as long as the
    // main window, which owns them.
    MainWindow window;
    auto *about = new AboutDialog(window.environment().openAddress, &window);
    auto *builder = new KeywordBuilderDialog(&window);
    for (QWidget *w : {static_cast<QWidget *>(&window), static_cast<QWidget *>(about),
                            static_cast<QWidget *>(builder)})
        w->setWindowIcon(programIcon());
    window.aboutDialog = about;
    window.files->keywordBuilder = builder;

    window.show();
    return app.exec();
}
