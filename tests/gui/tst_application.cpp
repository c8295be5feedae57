// The application object's backstop: a failure thrown from an event handler
// that no guarded connection wraps still reaches the error box, and the
// program goes on handling events. And the browser's drawing: in software
// where OpenGL itself is drawn by the processor.
#include "base/Error.h"
#include "platform/Application.h"
#include "platform/Browser.h"
#include "platform/Dialogs.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

class FailingReceiver : public QObject
{
public:
    int handled = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++handled;
        if (handled == 1)
            throw HarveloError(QStringLiteral("请先导入关键字列表文件"));
        return true;
    }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void failureInEventHandlerReachesErrorBox();
    void browserDrawsInSoftwareUnderSoftwareOpenGl();
};

void TestApplication::failureInEventHandlerReachesErrorBox()
{
    QList<Dialogs::Request> seen;
    Dialogs::setHook([&](const Dialogs::Request &r) {
        seen.append(r);
        return Dialogs::Answer{};
    });
    FailingReceiver receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QTRY_COMPARE(receiver.handled, 2);
    Dialogs::setHook({});

    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].kind, Dialogs::Request::Error);
    QCOMPARE(seen[0].title, QStringLiteral("『Harvelo』 V2.9"));
    QCOMPARE(seen[0].text, QStringLiteral("请先导入关键字列表文件."));
}

void TestApplication::browserDrawsInSoftwareUnderSoftwareOpenGl()
{
    QOpenGLContext context;
    if (!context.create())
        QSKIP("no OpenGL on this platform");
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        QSKIP("no OpenGL on this platform");
    const QByteArray renderer = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    context.doneCurrent();
    if (!renderer.contains("llvmpipe") && !renderer.contains("softpipe"))
        QSKIP(qPrintable(QStringLiteral("OpenGL is drawn by a graphics driver here: ") + QString::fromLatin1(renderer)));
    // Emulated OpenGL cost more CPU per page for the composited window
    // than the page itself; the browser makes the choice as it starts,
    // before the engine's first window.
    QWidget pane;
    const std::unique_ptr<BrowserAdapter> browser = makeWebEngineBrowser(&pane);
    browser->prepare();
    QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
}

// The program's own application class instead of QTEST_MAIN's.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
