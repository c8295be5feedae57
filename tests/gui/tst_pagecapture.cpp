// Reading result pages through the real web engine, from pages in GBK served
// on 127.0.0.1.
#include "support/FakeSearchServer.h"
#include "support/Files.h"
#include "support/WebEngineWindow.h"

#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "search/NumberScan.h"
#include "search/SearchSession.h"

#include <QCheckBox>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

namespace {

// Builds a whole document around the body and encodes it to the bytes the server sends; the meta
// charset tells the engine how to decode them. The body goes in unescaped, so tags and references
// such as &gt; in it take effect.
QByteArray page(const QString &body)
{
    return Ansi::fromUnicode(QString(QStringLiteral("<html><head><meta charset=\"gbk\"><title>t</title></head><body>") + body
                                     + QStringLiteral("</body></html>")));
}

// The most text one answer of the engine's reader carries (a million UTF-16
// units, as platform/WebEngineBrowser.cpp reads a page).
constexpr qsizetype kTextPart = 1 << 20;

// A page whose text comes in four parts: a number first, one right after a
// character outside the BMP whose two halves stand on either side of the
// first cut, one across the second cut, and one at the very end. As a <pre>,
// the body's text is the block's text as it stands.
QByteArray hugePage()
{
    QByteArray text = "13900000001 first\n";
    const auto fillTo = [&text](qsizetype units) {
        while (text.size() + 100 <= units)
            text += QByteArray(99, 'x') + '\n';
        text += QByteArray(units - text.size(), 'y');
    };
    fillTo(kTextPart - 1);
    text += "&#x1F600;15800000002\n"; // two units in the text, nine bytes here
    const qsizetype shift = 9 - 2;
    fillTo(2 * kTextPart - 5 + shift);
    text += "18600000004\n";
    fillTo(3 * kTextPart + 300000 + shift);
    text += "\n" + Ansi::fromUnicode(u"联系电话：") + "13912345678";
    return "<html><head><meta charset=\"gbk\"><title>huge</title></head><body><pre>" + text + "</pre></body></html>";
}

QByteArray respond(const QByteArray &target)
{
    const QByteArray word = queryValue(target, "word");
    if (word == "huge") {
        static const QByteArray huge = hugePage();
        return huge;
    }
    if (word == "marker")
        return page(QStringLiteral("<div>联系电话：13900000001</div><div>上一页 1 2 3 下一页&gt; 尾页</div>"));
    if (word == "nomarker")
        return page(QStringLiteral("<div>联系电话：13900000001</div><div>下一页 没有箭头</div>"));
    if (word == "emoji")
        return page(QStringLiteral("<div>13900000001&#x1F600;15800000002</div>"));
    if (word == "long")
        return page(QStringLiteral("<div>%1 13900000001 %2 15800000002</div>")
                        .arg(QString(2000, u'x'), QString(2500, u'y')));
    if (word == "empty")
        return page(QString());
    return page(QStringLiteral("<div>?</div>"));
}

} // namespace

class TestPageCapture : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_w and so destroyed after it: the server outlives the window that loads
    // from it.
    std::unique_ptr<FakeSearchServer> m_server;
    std::unique_ptr<MainWindow> m_w;
    QList<Dialogs::Request> m_shown;

    // Null if the window holds some other kind of browser view; initTestCase() checks that once
    // for the tests.
    QWebEngineView *view() { return qobject_cast<QWebEngineView *>(m_w->browserView); }

    // Loads the page for `word` and reads it as a tick would.
    void loadAndCapture(const QByteArray &word)
    {
        // Connected before the navigation starts, or a quick loadFinished could be missed.
        QSignalSpy loaded(view(), &QWebEngineView::loadFinished);
        m_w->session->navigateTo("http://" + m_server->hostAndPort() + "/baidu?word=" + word + "&pn=0&cl=3");
        QVERIFY(loaded.wait(20000));
        // loadFinished is emitted for a failed load too; its argument tells the two apart.
        QVERIFY(loaded.first().first().toBool());
        bool done = false;
        // The page text comes back from the engine later, through the callback, so the results can
        // be looked at only once done is set.
        m_w->session->capturePage([&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    }

private slots:
    void initTestCase()
    {
        // Answers with a default Answer, so no box waits for a user. It is set before the window
        // is made, which covers dialogs raised while the window starts.
        Dialogs::setHook([this](const Dialogs::Request &r) {
            m_shown.append(r);
            return Dialogs::Answer{};
        });
        m_server = std::make_unique<FakeSearchServer>(respond);
        QVERIFY(m_server->listen());
        m_w = showWebEngineWindow(m_dir.path());
        QVERIFY(view());
    }

    void init()
    {
        // The offset as it stands after a first page was asked for at pn=0. With it a page limit
        // of 1 is already used up, which pageLimitOverridesTheMarker() relies on.
        m_w->run().PageOffset = 10;
        m_w->run().PageLines.clear();
        m_w->run().MobilePrefixes = standardMobilePrefixes();
        // 76 is the top of the box's range, so the limit stays out of the way unless a test lowers
        // it.
        m_w->pageLimitBox->setValue(76);
        m_w->resultModel->clear();
        m_shown.clear();
    }

    void cleanupTestCase()
    {
        // The window goes first, while the hook can still answer a dialog raised on the way down.
        // Then the hook is removed, since it captures this object.
        m_w.reset();
        Dialogs::setHook({});
    }

    void markerInsideALongerLineMeansAnotherPage()
    {
        loadAndCapture("marker");
        // Two div elements give two lines, and &gt; arrives as a plain >. The marker is followed
        // by more text here, so it has to be found within the line.
        QCOMPARE(m_w->run().PageLines,
                 (QList<QByteArray>{Ansi::fromUnicode(u"联系电话：13900000001"), Ansi::fromUnicode(u"上一页 1 2 3 下一页> 尾页")}));
        QVERIFY(m_w->run().HasNextPage);
        QCOMPARE(m_w->resultModel->numbers(), QList<QByteArray>{"13900000001"});
        QVERIFY(m_shown.isEmpty());
    }

    void noMarkerNoNextPage()
    {
        loadAndCapture("nomarker");
        QVERIFY(!m_w->run().HasNextPage);
        QCOMPARE(m_w->run().PageLines.size(), 2);
    }

    void pageLimitOverridesTheMarker()
    {
        // The same page as in the marker test, so the limit alone accounts for the different
        // outcome.
        m_w->pageLimitBox->setValue(1);
        loadAndCapture("marker");
        QVERIFY(!m_w->run().HasNextPage);
    }

    void emojiArrivesAsQuestionMark()
    {
        loadAndCapture("emoji");
        // One question mark for the whole character, although it takes two UTF-16 units. It also
        // parts the digits: without it the two numbers would run together into 22 digits.
        QCOMPARE(m_w->run().PageLines, QList<QByteArray>{"13900000001?15800000002"});
        QCOMPARE(m_w->resultModel->numbers(), (QList<QByteArray>{"13900000001", "15800000002"}));
    }

    void longLineIsCutAt4096Bytes()
    {
        loadAndCapture("long");
        QCOMPARE(m_w->run().PageLines.size(), 1);
        const QByteArray line = m_w->run().PageLines.first();
        QCOMPARE(line.size(), 4096);
        QVERIFY(line.startsWith(QByteArray(QByteArray(2000, 'x') + " 13900000001 ")));
        // The number beyond the cut is lost; the one before is harvested.
        QCOMPARE(m_w->resultModel->numbers(), QList<QByteArray>{"13900000001"});
    }

    // The engine shows a new page before it has parsed its body; a read that
    // comes then waits for the body instead of calling the page unreadable.
    void aPageStillArrivingIsReadOnceItsBodyComes()
    {
        // A bare socket server lets the test send the head now and the body later.
        QTcpServer slow;
        QVERIFY(slow.listen(QHostAddress::LocalHost, 0));
        // Turns null by itself if the socket is deleted, so the check before the body is written
        // also catches a connection that has gone.
        QPointer<QTcpSocket> socket;
        connect(&slow, &QTcpServer::newConnection, this, [&] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *s = slow.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [&socket, s] {
                    if (!s->readAll().contains("/baidu"))
                        return; // the browser's own side requests go unanswered
                    socket = s;
                    // There is no Content-Length, so the response lasts until the connection
                    // closes and the engine keeps waiting for more.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\nConnection: close\r\n\r\n"
                             "<html><head><meta charset=\"gbk\"><title>t</title></head>");
                    s->flush();
                });
            }
        });
        const QString url = QStringLiteral("http://127.0.0.1:%1/baidu?word=slow&pn=0&cl=3").arg(slow.serverPort());
        m_w->session->navigateTo(url.toLatin1());
        // The new page is shown, and has no body yet.
        QString state;
        // Asks the page again and again until it reports the new address, still loading, with a
        // null body. The address matters: before the engine switches over, the script would be
        // answered by the page of an earlier test.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                bool answered = false;
                view()->page()->runJavaScript(
                    QStringLiteral("location.href + ' ' + document.readyState + ' ' + (document.body === null)"),
                    [&](const QVariant &v) {
                        state = v.toString();
                        answered = true;
                    });
                return QTest::qWaitFor([&] { return answered; }, 2000) && state == url + QStringLiteral(" loading true");
            }(),
            20000);

        bool done = false;
        m_w->session->capturePage([&done] { done = true; });
        // Leaves time for the wrong outcomes to show, an error box or a read that finishes without
        // a body.
        QTest::qWait(1000);
        // The message is chosen by the same condition, so first() is not called on an empty list.
        QVERIFY2(m_shown.isEmpty(), m_shown.isEmpty() ? "" : qPrintable(m_shown.first().text));
        QVERIFY(!done);

        QVERIFY(socket);
        socket->write(Ansi::fromUnicode(QStringLiteral("<body><div>联系电话：13900000001</div></body></html>")));
        // Closes once the written bytes are sent. This ends the response, so the engine can finish
        // the page.
        socket->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(m_w->resultModel->numbers(), QList<QByteArray>{"13900000001"});
        QVERIFY(m_shown.isEmpty());
    }

    // Read in parts, the text is the page's whole text, once: every number
    // in order, none twice, and the character cut between two parts one "?".
    void aTextOfManyPartsIsReadWholeInOrder()
    {
        m_w->dedupeBox->setChecked(false); // a part read twice would list its number twice
        loadAndCapture("huge");
        QCOMPARE(m_w->resultModel->numbers(),
                 (QList<QByteArray>{"13900000001", "15800000002", "18600000004", "13912345678"}));
        const QList<QByteArray> &lines = m_w->run().PageLines;
        QCOMPARE(lines.first(), QByteArray("13900000001 first"));
        // The filler's last line before the cut, then the character and the number.
        const QByteArray cutLine = QByteArray((kTextPart - 1 - 18) % 100, 'y') + "?15800000002";
        QVERIFY(lines.contains(cutLine));
        QCOMPARE(lines.last(), Ansi::fromUnicode(u"联系电话：13912345678"));
        QVERIFY(m_shown.isEmpty());
    }

    // 终止 while a big page is being read: that page is still harvested,
    // then the run ends and saves its position (the keyword's, as a stopped
    // run does).
    void stopDuringTheReadOfABigPageHarvestsItThenEnds()
    {
        m_w->dedupeBox->setChecked(false);
        m_w->session->setHost(m_server->hostAndPort());
        m_w->run().KeywordList = {QByteArrayLiteral("before"), QByteArrayLiteral("huge"), QByteArrayLiteral("after")};
        QSignalSpy loaded(view(), &QWebEngineView::loadFinished);
        QSignalSpy finished(m_w->session, &SearchSession::runFinished);
        m_w->run().KeywordIndex = 1;
        m_w->session->start();
        QVERIFY(loaded.wait(30000));
        m_w->session->tick(); // the read is under way until the event loop runs
        QVERIFY(m_w->stopButton->isEnabled());
        m_w->stopButton->click();
        QCOMPARE(m_w->panelText(6), QStringLiteral("终止搜索..."));
        QVERIFY(m_w->resultModel->numbers().isEmpty());
        QVERIFY(finished.isEmpty());

        QVERIFY(finished.wait(30000));
        QCOMPARE(m_w->resultModel->numbers(),
                 (QList<QByteArray>{"13900000001", "15800000002", "18600000004", "13912345678"}));
        QCOMPARE(m_w->panelText(6), QStringLiteral("搜索已经结束!"));
        QCOMPARE(m_w->panelText(5), QStringLiteral("4"));
        QVERIFY(m_w->searchButton->isEnabled());
        QVERIFY(!m_w->session->pacingTimer().isActive());
        const QByteArray ini = fileBytes(m_dir.filePath(QStringLiteral("harvelo.ini")));
        QVERIFY2(ini.contains("process=1\r\n"), ini.constData());
        QVERIFY(m_shown.isEmpty());
    }

    void emptyBodyGivesNoLines()
    {
        // A line left from an earlier page, which reading an empty page must remove.
        m_w->run().PageLines = {"stale"};
        loadAndCapture("empty");
        QVERIFY(m_w->run().PageLines.isEmpty());
        QVERIFY(!m_w->run().HasNextPage);
        QCOMPARE(m_w->resultModel->count(), 0);
    }
};

QTEST_MAIN(TestPageCapture)
#include "tst_pagecapture.moc"
