#include "platform/Application.h"

#include "platform/Guard.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QTranslator>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    speakChinese(this);
    // The browser's rendering is chosen when the browser starts, after the
    // window has shown: finding out costs an OpenGL context of its own.
}

namespace {

// Whether this display's OpenGL is a rasteriser running on the processor.
bool openGlDrawnInSoftware()
{
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer = name ? QByteArray(name) : QByteArray();
    context.doneCurrent();
    for (const char *software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (renderer.contains(software))
            return true;
    return false;
}

} // namespace

void Application::chooseBrowserRendering()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (openGlDrawnInSoftware())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void Application::speakChinese(QCoreApplication *app)
{
    // The web engine takes its own language (its error pages, the language
    // pages are told) from the default locale when it starts, so this comes
    // before the first browser.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    // Qt's own dialogs and the browser's context menu in the users' language,
    // where the translations are installed.
    for (const QString &catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")}) {
        auto *translator = new QTranslator(app);
        if (translator->load(QLocale(QLocale::Chinese, QLocale::China), catalogue, QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void Application::prepareEnvironment()
{
#ifdef Q_OS_UNIX
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    // The web engine shares its GL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
