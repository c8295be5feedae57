#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "files/KeywordBuilder.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "resources/Pictures.h"

int main(int argc, char **argv)
{
    Application::prepareEnvironment();
    Application app(argc, argv);
    QApplication::setApplicationName(Dialogs::applicationTitle());
    QApplication::setWindowIcon(programIcon());

    // The main window, then the about box and the keyword list builder; the
    // two dialogs stay hidden until shown modally and live as long as the
    // main window, which owns them.
    TForm1 form1;
    auto *form2 = new TForm2(&form1);
    auto *form3 = new TForm3(&form1);
    for (QWidget *window : {static_cast<QWidget *>(&form1), static_cast<QWidget *>(form2),
                            static_cast<QWidget *>(form3)})
        window->setWindowIcon(programIcon());

    form1.show();
    return app.exec();
}
