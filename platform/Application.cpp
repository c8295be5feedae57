#include "platform/Application.h"

#include "platform/Guard.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    speakChinese(this);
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
