// The embedded browser speaks Chinese: its own menu and error pages, the
// language it asks pages for, and the face it sets page text in.
#include "platform/Application.h"
#include "platform/Browser.h"

#include <QFontDatabase>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Answers every request with one small page and keeps the request heads.
class RecordingServer : public QObject
{
public:
    // Connection handling hangs on signals, so replies go out only while the test's event loop
    // runs, as it does during the waits in load() and evaluate().
    RecordingServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // A request may arrive in pieces, such as "GET / HT" and then the rest, so
                    // bytes gather per socket until the blank line that ends the head.
                    m_buffer[socket] += socket->readAll();
                    if (!m_buffer[socket].contains("\r\n\r\n"))
                        return;
                    // take() also drops the socket's entry, so the buffer holds only unfinished
                    // heads.
                    heads.append(m_buffer.take(socket));
                    // Both spans hold the same text, so only the face can make their widths
                    // differ. family is read when the reply is built and must be set before the
                    // page is loaded.
                    const QByteArray body = "<html><body><span id=\"plain\">Harvelo 0123456789 abcdefghijklmnop</span>"
                                            "<br><span id=\"named\" style=\"font-family: '" + family.toUtf8() + "'\">"
                                            "Harvelo 0123456789 abcdefghijklmnop</span></body></html>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only once the pending reply bytes are written; the disconnected
                    // signal then frees the socket.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    // Port 0 lets the system pick a free port, so url() is of use only after this has succeeded.
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }

    QString family;          // the face the second span names
    QList<QByteArray> heads; // every request's head

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffer;
};

// Finds the first line that starts with the name, in any letter case, and returns its value, or an
// empty array if there is none. For "Accept-Language: zh-CN\r" it cuts 16 characters, and
// trimmed() drops the space and the \r left by splitting at \n.
QByteArray header(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n'))
        if (line.toLower().startsWith(QByteArray(name.toLower() + ':')))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

} // namespace

class TestBrowserLanguage : public QObject
{
    Q_OBJECT

    QWidget m_panel;
    std::unique_ptr<BrowserAdapter> m_browser;
    QWebEngineView *m_view = nullptr;

    // The spy exists before navigate() so that a quick loadFinished is not missed. True means that
    // the signal came within 30 seconds, not that the page loaded well.
    bool load(const QString &url)
    {
        QSignalSpy loaded(m_view, &QWebEngineView::loadFinished);
        m_browser->navigate(url);
        return loaded.wait(30000);
    }
    // Scripts run asynchronously, so this turns the event loop until the callback has delivered.
    // After 10 seconds it gives an invalid QVariant, which reads as an empty string or 0.
    QVariant evaluate(const QString &script)
    {
        QVariant result;
        bool done = false;
        m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return {};
        return result;
    }

private slots:
    void initTestCase()
    {
        // As the program does at start-up, before its first browser.
        Application::speakChinese(QCoreApplication::instance());
        m_browser = makeWebEngineBrowser(&m_panel);
        // Started as the window starts it once shown, before the view is
        // read from here.
        m_browser->prepare();
        m_view = qobject_cast<QWebEngineView *>(m_browser->widget());
        QVERIFY(m_view);
        m_panel.resize(800, 600);
        m_view->resize(800, 600);
        m_view->show();
        m_panel.show();
    }
    void cleanupTestCase() { m_browser.reset(); }

    void contextMenuIsChinese_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("back") << int(QWebEnginePage::Back) << QStringLiteral("后退");
        QTest::newRow("reload") << int(QWebEnginePage::Reload) << QStringLiteral("重新加载");
        QTest::newRow("view source") << int(QWebEnginePage::ViewSource) << QStringLiteral("查看页面源代码");
    }
    void contextMenuIsChinese()
    {
        QFETCH(int, action);
        QFETCH(QString, text);
        // The & only marks the shortcut letter in an action's text, so it is removed before
        // comparing.
        QCOMPARE(m_view->pageAction(QWebEnginePage::WebAction(action))->text().remove(u'&'), text);
    }

    void pagesAreAskedForInChineseAndSetInAChineseFace()
    {
        RecordingServer server;
        const QString standard = m_view->page()->profile()->settings()->fontFamily(QWebEngineSettings::StandardFont);
        // Without this check, equal widths below could come from a face that has no Chinese.
        QVERIFY2(QFontDatabase::writingSystems(standard).contains(QFontDatabase::SimplifiedChinese), qPrintable(standard));
        server.family = standard;
        QVERIFY(server.listen());
        QVERIFY(load(server.url()));
        QVERIFY(!server.heads.isEmpty());
        // The first head is the page's own request; the engine may send others after it, for
        // instance for an icon.
        QCOMPARE(header(server.heads.first(), "Accept-Language"), QByteArray("zh-CN,zh;q=0.9"));
        QCOMPARE(evaluate(QStringLiteral("navigator.language")).toString(), QStringLiteral("zh-CN"));
        // Text without a face of its own is set in the Chinese face: it is as
        // wide as the same text set in that face by name.
        const double plain = evaluate(QStringLiteral("document.getElementById('plain').getBoundingClientRect().width")).toDouble();
        const double named = evaluate(QStringLiteral("document.getElementById('named').getBoundingClientRect().width")).toDouble();
        // Two failed evaluations would both give 0 and compare as equal.
        QVERIFY(plain > 0);
        QCOMPARE(plain, named);
    }

    void errorPagesAreChinese()
    {
        // A port nobody listens on: the engine's own error page.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        // Read before close(), after which serverPort() returns 0.
        const quint16 port = closed.serverPort();
        closed.close();
        load(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        QString text;
        // The error page may appear after loadFinished, so its text is polled; a missing body
        // counts as empty and is tried again. The assignment keeps the last text for the check and
        // message below.
        QTRY_VERIFY_WITH_TIMEOUT(!(text = evaluate(QStringLiteral("document.body ? document.body.innerText : ''")).toString()).isEmpty(), 20000);
        QVERIFY2(text.contains(QStringLiteral("无法访问此网站")), qPrintable(text));
    }
};

// The application object is created before the test object, which m_panel needs, being a QWidget
// member.
QTEST_MAIN(TestBrowserLanguage)
#include "tst_browserlanguage.moc"
