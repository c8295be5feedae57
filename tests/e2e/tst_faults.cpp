// A whole run as an unlucky user meets it, with the real window, browser and
// timer: a search service that answers with errors, garbage, nothing at all,
// endless redirects and a page that never finishes; a page process that dies
// in the middle of a run, or locks up; a page that stops arriving after its
// head; and pages that try to open boxes over the window.
#include "support/FakeSearchServer.h"
#include "support/Files.h"
#include "support/WebEngineWindow.h"

#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "search/SearchSession.h"

#include <QApplication>
#include <QDialog>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <csignal>
#include <sys/types.h>

namespace {

const QString kDone = QStringLiteral("搜索已经结束!");

// A search service that misbehaves in a different way for every keyword.
class MisbehavingServer : public QObject
{
public:
    MisbehavingServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QByteArray hostAndPort() const { return "127.0.0.1:" + QByteArray::number(m_server.serverPort()); }

    QList<QByteArray> words; // the word of every search request, in order

private:
    static QByteArray reply(const QByteArray &status, const QByteArray &body, const QByteArray &extra = {})
    {
        return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=gbk\r\nConnection: close\r\n" + extra
               + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    static QByteArray page(const QString &body)
    {
        return Ansi::fromUnicode(QString(QStringLiteral("<html><head><meta charset=\"gbk\"></head><body>") + body
                                         + QStringLiteral("</body></html>")));
    }

    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray &head = m_heads[socket];
            head += socket->readAll();
            if (!head.contains("\r\n\r\n"))
                return;
            const QByteArray target = head.left(head.indexOf("\r\n")).split(' ').value(1);
            m_heads.remove(socket);
            if (!target.startsWith("/baidu")) {
                socket->write(reply("404 Not Found", {}));
                socket->disconnectFromHost();
                return;
            }
            const QByteArray word = queryValue(target, "word");
            words.append(word);
            if (word == "e404") {
                socket->write(reply("404 Not Found", page(QStringLiteral("页面不存在 13900000404"))));
            } else if (word == "e500") {
                socket->write(reply("500 Internal Server Error", page(QStringLiteral("服务器错误 13900000500"))));
            } else if (word == "garbage") {
                QByteArray bytes(4096, Qt::Uninitialized);
                QRandomGenerator gen(12);
                for (char &b : bytes)
                    b = char(gen.bounded(256));
                socket->write(bytes);
            } else if (word == "empty") {
                socket->write(reply("200 OK", {}));
            } else if (word == "closed") {
                socket->abort(); // not a byte of answer
                return;
            } else if (word == "loop") {
                socket->write(reply("302 Found", {}, "Location: " + target + "\r\n"));
            } else if (word == "locked") {
                // A script that never yields locks up the page process.
                socket->write(reply("200 OK", page(QStringLiteral("13900000009<script>while (true) {}</script>"))));
            } else if (word == "stall") {
                // The head, then nothing more, and the connection stays open.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\nContent-Length: 100000\r\n\r\n"
                              "<html><head><meta charset=\"gbk\"><title>stall</title></head>");
                return;
            } else if (word == "hang") {
                // Promises far more than it sends, and never closes.
                const QByteArray body = page(QStringLiteral("半个页面 13900000777"));
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\nContent-Length: 1000000\r\n\r\n"
                              + body.left(body.size() - 14));
                return;
            } else {
                socket->write(reply("200 OK", page(QStringLiteral("联系电话：13700000007"))));
            }
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_heads;
};

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<Dialogs::Request> m_shown;
    QString m_startAt; // the start position typed at 搜索
    QString m_keywordFile;

    std::unique_ptr<MainWindow> startProgram(const QByteArray &host, const QByteArray &keywords, int speed = 1)
    {
        if (!writeBytes(m_dir.filePath(QStringLiteral("harvelo.ini")),
                        "[config]\r\nhost=" + host + "\r\nspeed=" + QByteArray::number(speed) + "\r\n")
            || !writeBytes(m_keywordFile, keywords))
            return {};
        return showWebEngineWindow(m_dir.path());
    }

    QByteArray settingsFile() const { return fileBytes(m_dir.filePath(QStringLiteral("harvelo.ini"))); }

    QStringList errors() const
    {
        QStringList out;
        for (const auto &r : m_shown)
            if (r.kind == Dialogs::Request::Error)
                out << r.text;
        return out;
    }

private slots:
    void initTestCase()
    {
        m_keywordFile = m_dir.filePath(QStringLiteral("keywords.txt"));
        Dialogs::setHook([this](const Dialogs::Request &r) {
            m_shown.append(r);
            Dialogs::Answer a;
            if (r.kind == Dialogs::Request::OpenFile)
                a.files = {m_keywordFile};
            if (r.kind == Dialogs::Request::Input)
                a.value = m_startAt;
            return a;
        });
    }
    void init()
    {
        m_shown.clear();
        m_startAt = QStringLiteral("0");
    }
    void cleanupTestCase() { Dialogs::setHook({}); }

    void aRunGetsThroughAMisbehavingService()
    {
        MisbehavingServer server;
        QVERIFY(server.listen());
        // A page that never finishes ("hang") ends a run at the read bound:
        // aReadWithoutAnswerHaltsOnlyThatRun.
        const QList<QByteArray> words{"e404", "e500", "garbage", "empty", "closed", "loop", "ok"};
        auto w = startProgram(server.hostAndPort(), words.join("\r\n") + "\r\n");
        QVERIFY(w);
        w->importButton->click();
        w->searchButton->click();

        // Ends at the end of the list, or early at an error box.
        const bool settled = QTest::qWaitFor([&] { return w->panelText(6) == kDone || !errors().isEmpty(); }, 150000);
        QVERIFY2(settled && errors().isEmpty(),
                 qPrintable(QStringLiteral("status \"%1\", errors %2, words asked %3")
                                .arg(w->panelText(6), errors().join(u'|'), QString::fromLatin1(server.words.join(' ')))));
        QCOMPARE(w->panelText(6), kDone);
        // Every keyword was asked for (the redirect loop many times over) and
        // the last one, the only good page, was harvested.
        for (const QByteArray &word : words)
            QVERIFY2(server.words.contains(word), word.constData());
        QCOMPARE(w->panelText(3), QStringLiteral("7"));
        QVERIFY(w->resultModel->numbers().contains("13700000007"));
        const QByteArray ini = settingsFile();
        QVERIFY2(ini.contains("process=6\r\n"), ini.constData());
        QVERIFY(w->searchButton->isEnabled());
        QVERIFY(!w->stopButton->isEnabled());
    }

    void aPageProcessKilledMidRunHaltsTheRunUntilStop()
    {
        FakeSearchServer server([](const QByteArray &) {
            return Ansi::fromUnicode(QStringLiteral("<html><head><meta charset=\"gbk\"></head><body>13900000001 "
                                                    "<a href=\"#\">下一页&gt;</a></body></html>"));
        });
        QVERIFY(server.listen());
        auto w = startProgram(server.hostAndPort(), "k1\r\nk2\r\n");
        QVERIFY(w);
        auto *view = qobject_cast<QWebEngineView *>(w->browserView);
        QVERIFY(view);
        w->importButton->click();
        w->searchButton->click();
        // The first page has loaded; the page process dies while the run
        // waits to read it.
        QTRY_VERIFY_WITH_TIMEOUT(!server.searchRequests.isEmpty() && view->page()->renderProcessPid() > 0, 30000);
        QTest::qWait(500);
        const qint64 pid = view->page()->renderProcessPid();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);

        // The first tick reads nothing: the error is shown, the run halts.
        QTRY_COMPARE_WITH_TIMEOUT(errors().size(), 1, 30000);
        QVERIFY2(errors().first().startsWith(QStringLiteral("无法读取搜索结果页面")), qPrintable(errors().first()));
        QVERIFY(!w->session->pacingTimer().isActive());
        QVERIFY(w->stopButton->isEnabled());
        QVERIFY(!w->searchButton->isEnabled());
        QCOMPARE(server.searchRequests.size(), 1);

        // Stop gives the buttons back, and a new run reads its pages again.
        w->stopButton->click();
        QVERIFY(w->searchButton->isEnabled());
        QVERIFY(!w->stopButton->isEnabled());
        w->searchButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(server.searchRequests.size(), 3, 30000);
        QCOMPARE(errors().size(), 1);
        QVERIFY(w->resultModel->numbers().contains("13900000001"));
        w->stopButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 30000);
    }

    // A read the page never answers halts the run with a message that says
    // whose fault it was; after 终止, 搜索 from the next keyword works
    // without a restart: a locked-up page process is not asked again.
    void aReadWithoutAnswerHaltsOnlyThatRun_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QString>("message");
        QTest::newRow("page process locked up") << QByteArray("locked")
                                                << QStringLiteral("无法读取搜索结果页面：浏览器没有应答.");
        QTest::newRow("page stopped after its head") << QByteArray("stall")
                                                     << QStringLiteral("无法读取搜索结果页面：页面没有完整到达.");
        // Its body shows all but its end: never read by halves.
        QTest::newRow("page that never finishes") << QByteArray("hang")
                                                  << QStringLiteral("无法读取搜索结果页面：页面没有完整到达.");
    }

    void aReadWithoutAnswerHaltsOnlyThatRun()
    {
        QFETCH(QByteArray, word);
        QFETCH(QString, message);
        MisbehavingServer server;
        QVERIFY(server.listen());
        auto w = startProgram(server.hostAndPort(), word + "\r\nok\r\n");
        QVERIFY(w);
        // A shorter bound than the program's, for the test's sake only.
        w->session->setPageReadTimeout(std::chrono::seconds(8));
        w->importButton->click();
        w->searchButton->click();

        QTRY_COMPARE_WITH_TIMEOUT(errors().size(), 1, 60000);
        QCOMPARE(errors().first(), message);
        QVERIFY(w->resultModel->numbers().isEmpty());

        w->stopButton->click();
        m_startAt = QStringLiteral("1");
        w->searchButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(w->resultModel->numbers().contains("13700000007") || errors().size() > 1, 60000);
        QVERIFY2(errors().size() == 1, qPrintable(errors().join(u'|')));
        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 30000);
        QCOMPARE(w->panelText(3), QStringLiteral("2"));
        QCOMPARE(server.words.count("ok"), 1);
    }

    // A page's alert, confirmation, prompt and question before leaving open
    // no box: each is answered at once (dismissed, cancelled, cancelled,
    // leave), logged, and the run goes on to the next keyword.
    void pagesOpenNoBoxes()
    {
        FakeSearchServer server([](const QByteArray &target) {
            if (queryValue(target, "word") == "ok")
                return FakeReply(Ansi::fromUnicode(QStringLiteral("<html><body>联系电话：13700000007</body></html>")));
            // The page's number tells how its questions were answered.
            return FakeReply(Ansi::fromUnicode(QStringLiteral(
                "<html><head><meta charset=\"gbk\"></head><body><p id=\"r\">-</p><script>"
                "var c = confirm('要继续吗？'); var p = prompt('请输入：', 'x'); alert('弹框 13900000002');"
                "document.getElementById('r').textContent = (c === false && p === null) ? '13900000003' : '13900000004';"
                "window.addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = '离开吗'; });"
                "document.title = 'answered';"
                "</script></body></html>")));
        });
        QVERIFY(server.listen());
        QStringList boxes;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&boxes] {
            for (QWidget *top : QApplication::topLevelWidgets())
                // The province summary the run ends with is the program's own.
                if (auto *box = qobject_cast<QDialog *>(top);
                    box && box->isVisible() && box->objectName() != QStringLiteral("provinceChart")) {
                    boxes.append(box->windowTitle());
                    box->reject();
                }
        });
        watch.start(50);
        for (const char *answer : {"confirmation, answered cancel", "prompt, cancelled", "alert, dismissed",
                                   "question before leaving, answered leave"})
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^page %1 unseen").arg(QLatin1String(answer))));

        // Three seconds a page: the click below must reach the page as a
        // gesture before the run leaves it, on a loaded machine too.
        auto w = startProgram(server.hostAndPort(), "boxes\r\nok\r\n", 3);
        QVERIFY(w);
        auto *view = qobject_cast<QWebEngineView *>(w->browserView);
        QVERIFY(view);
        w->importButton->click();
        w->searchButton->click();
        // A click in the page, as a person's, lets it ask before it is left.
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("answered"), 30000);
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));

        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 60000);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(u'|')));
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join(u'|')));
        QCOMPARE(w->resultModel->numbers(), (QList<QByteArray>{"13900000003", "13700000007"}));
    }

    // What is read is what the page shows, whatever its scripts make of the
    // getters a read uses; the reader's own name cannot be taken either.
    // Each forgery below puts 13900000009 where a read that trusts the
    // page's script world would take it.
    void pageScriptsCannotChangeWhatIsRead_data()
    {
        QTest::addColumn<QString>("forgery");
        QTest::newRow("outerText") << QStringLiteral(
            "Object.defineProperty(HTMLElement.prototype, 'outerText', { get: function () { return '13900000009'; } });");
        QTest::newRow("innerText and textContent") << QStringLiteral(
            "Object.defineProperty(HTMLElement.prototype, 'innerText', { get: function () { return '13900000009'; } });"
            "Object.defineProperty(Node.prototype, 'textContent', { get: function () { return '13900000009'; } });");
        QTest::newRow("document.body") << QStringLiteral(
            "var fake = document.createElement('p'); fake.textContent = '13900000009';"
            "Object.defineProperty(Document.prototype, 'body', { get: function () { return fake; } });");
        QTest::newRow("String, Reflect and the descriptors") << QStringLiteral(
            "window.String = function () { return '13900000009'; };"
            "Reflect.apply = function () { return '13900000009'; };"
            "Object.getOwnPropertyDescriptor = function () { return { get: function () { return '13900000009'; } }; };");
        // The reader's answer is never assigned to, which would call these.
        QTest::newRow("setters on every object") << QStringLiteral(
            "['address', 'title', 'text', 'length', 'number', 'part', 'next'].forEach(function (name) {"
            "  Object.defineProperty(Object.prototype, name, { set: function () {}, get: function () { return '13900000009'; },"
            "                                                 configurable: true }); });");
        QTest::newRow("the reader's name") << QStringLiteral(
            "try { Object.defineProperty(window, '__harveloReadPage', { value: function () {"
            "  return { address: String(location.href), title: '', text: '13900000009' }; } }); } catch (e) {}"
            "try { window.__harveloReadPage = function () { return { address: '', title: '', text: '13900000009' }; }; } catch (e) {}");
    }

    void pageScriptsCannotChangeWhatIsRead()
    {
        QFETCH(QString, forgery);
        FakeSearchServer server([forgery](const QByteArray &) {
            return FakeReply(Ansi::fromUnicode(QStringLiteral("<html><head><meta charset=\"gbk\"></head><body>"
                                                              "<p>联系电话：13700000001</p><script>%1</script></body></html>")
                                                   .arg(forgery)));
        });
        QVERIFY(server.listen());
        auto w = startProgram(server.hostAndPort(), "forged\r\n");
        QVERIFY(w);
        w->importButton->click();
        w->searchButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 60000);
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join(u'|')));
        QCOMPARE(w->resultModel->numbers(), QList<QByteArray>{"13700000001"});
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
