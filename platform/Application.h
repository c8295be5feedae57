#pragma once
// The program's application object. Commands reach the default error handler
// through their guarded connections; notify() is the backstop for anything
// thrown from an event handler that no guard wraps (a close or paint event),
// so a failure there is shown like any other and the program runs on.
#include <QApplication>

class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Chinese for everything Qt and the web engine say themselves: their
    // translations, and the default locale the engine starts in.
    static void speakChinese(QCoreApplication *app);

    // Where OpenGL is drawn by the processor (Mesa's llvmpipe on a virtual
    // display or a machine without a graphics driver), the browser draws
    // its pages in software and the window is flushed as plain widgets:
    // compositing the whole window through emulated OpenGL cost more than
    // the page itself. Must run before the first browser starts (the web
    // engine's browser does so itself); a choice
    // made in QT_QUICK_BACKEND or QSG_RHI_BACKEND is left alone.
    static void chooseBrowserRendering();

    // The web engine refuses to start its sandbox as the superuser; must run
    // before the application object exists.
    static void prepareEnvironment();
};
