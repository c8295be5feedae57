// The least a program can do that opens a Qt WebEngine window: one view the
// size of Harvelo's window, shown at once, with nothing loaded. startup_bench
// measures Harvelo's start against it.
//
//   startup_bare
#include <QApplication>
#include <QWebEngineView>

#include <unistd.h>

int main(int argc, char **argv)
{
    // As Harvelo: no sandbox for root, and the engine shares its GL
    // contexts with the widgets.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("startup_bare"));
    view.resize(688, 504);
    view.show();
    return app.exec();
}
