// Runs against the search service's pages as it writes them today, through
// the real window and browser: result pages whose next-page link reads
// "下一页 &gt;", and the check page the service answers with when it takes
// the requests for automated traffic, which holds the run until a person
// has passed it in the browser pane.
#include "support/FakeSearchServer.h"
#include "support/Files.h"
#include "support/WebEngineWindow.h"

#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "search/RequestUrl.h"
#include "search/SearchSession.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

const QString kDone = QStringLiteral("搜索已经结束!");
const QString kHeld = QStringLiteral("百度要求安全验证：请在右侧浏览器中完成验证，通过后搜索自动继续");
constexpr int kCheckPassSeconds = 4;

QByteArray word(const char16_t *keyword)
{
    return UrlEncodeKeyword(Ansi::fromUnicode(keyword));
}

QString fixture(const char *name)
{
    QFile f(QStringLiteral(HARVELO_TEST_DATA_DIR "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The service: keywords by their encoded word. "三页" has three pages, the
// others one; "验证" is answered with the check page the first time, which a
// person passes after a few seconds; "停留" always, and nobody passes it.
// "绕路" has two pages; its second is answered with a timed-out check page
// the first time (a person could only leave it for the home page), with a
// check page passed after two seconds the second time, then with results.
class Service
{
public:
    Service()
        : m_server([this](const QByteArray &t) { return search(t); },
                   [this](const QByteArray &t) { return other(t); })
    {
    }

    FakeSearchServer &server() { return m_server; }

private:
    FakeReply search(const QByteArray &t)
    {
        const QByteArray w = queryValue(t, "word");
        const int page = queryValue(t, "pn").toInt() / 10 + 1;
        const QByteArray back = QUrl::toPercentEncoding(QString::fromLatin1("http://" + m_server.hostAndPort() + t));
        if (w == word(u"停留"))
            return FakeReply::redirect("/static/captcha/tuxing.html?backurl=" + back);
        if (w == word(u"绕路") && page == 2 && m_detourChecks < 2) {
            ++m_detourChecks;
            const QByteArray how = m_detourChecks == 1 ? "timeout=1" : "wait=2";
            return FakeReply::redirect("/static/captcha/tuxing.html?" + how + "&backurl=" + back);
        }
        if (w == word(u"验证") && !m_checked.contains(w)) {
            m_checked.insert(w);
            return FakeReply::redirect("/static/captcha/tuxing.html?wait=" + QByteArray::number(kCheckPassSeconds)
                                       + "&backurl=" + back);
        }
        static const QHash<QByteArray, QStringList> numbers{
            {word(u"三页"), {QStringLiteral("13900000001"), QStringLiteral("15800000002"), QStringLiteral("18600000003")}},
            {word(u"验证"), {QStringLiteral("13700000004")}},
            {word(u"一页"), {QStringLiteral("14700000005")}},
            {word(u"绕路"), {QStringLiteral("13700000021"), QStringLiteral("13700000022")}},
        };
        const QStringList pages = numbers.value(w);
        if (page > pages.size())
            return FakeReply(QByteArray());
        QString html = fixture("result-page.html");
        html.replace(QLatin1String("{{keyword}}"), Ansi::toUnicode(QByteArray::fromPercentEncoding(w)));
        html.replace(QLatin1String("{{number}}"), pages.at(page - 1));
        html.replace(QLatin1String("{{page}}"), QString::number(page));
        html.replace(QLatin1String("{{next}}"),
                     page < pages.size() ? QStringLiteral("<a href=\"/s?wd=x&amp;pn=%1&amp;rsv_page=1\" class=\"n\">下一页 &gt;</a>")
                                               .arg(page * 10)
                                         : QString());
        FakeReply reply(html.toUtf8());
        reply.contentType = "text/html; charset=utf-8";
        return reply;
    }

    std::optional<FakeReply> other(const QByteArray &t)
    {
        if (t == "/") {
            FakeReply home(QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                             "<title>百度一下，你就知道</title></head><body><p>百度一下</p></body></html>"));
            home.contentType = "text/html; charset=utf-8";
            return home;
        }
        if (!t.startsWith("/static/captcha/tuxing.html"))
            return std::nullopt;
        FakeReply reply(fixture("check-page.html").toUtf8());
        reply.contentType = "text/html; charset=utf-8";
        return reply;
    }

    FakeSearchServer m_server;
    QSet<QByteArray> m_checked;
    int m_detourChecks = 0;
};

} // namespace

class TestServicePages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Service> m_service;
    QList<Dialogs::Request> m_shown;
    QString m_keywordFile;
    bool m_cancelInput = false;
    Dialogs::Answer::Button m_exitAnswer = Dialogs::Answer::Yes;

    QList<QByteArray> &requests() { return m_service->server().searchRequests; }
    QByteArray settingsFile() const { return fileBytes(m_dir.filePath(QStringLiteral("harvelo.ini"))); }

    std::unique_ptr<MainWindow> searchWith(const char16_t *keywords)
    {
        requests().clear();
        m_shown.clear();
        [&] { QVERIFY(writeBytes(m_keywordFile, Ansi::fromUnicode(keywords))); }();
        auto w = showWebEngineWindow(m_dir.path());
        w->importButton->click();
        m_cancelInput = false;
        w->searchButton->click();
        return w;
    }

    void verifyNoErrorBox()
    {
        for (const auto &r : m_shown)
            QVERIFY2(r.kind != Dialogs::Request::Error, qPrintable(r.text));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!fixture("result-page.html").isEmpty());
        QVERIFY(!fixture("check-page.html").isEmpty());
        m_service = std::make_unique<Service>();
        QVERIFY(m_service->server().listen());
        // Two seconds a page: a redirect and the check page load well within it.
        QVERIFY(writeBytes(m_dir.filePath(QStringLiteral("harvelo.ini")),
                           "[config]\r\nhost=" + m_service->server().hostAndPort() + "\r\nspeed=2\r\nquchong=0\r\n"));
        m_keywordFile = m_dir.filePath(QStringLiteral("keywords.txt"));
        Dialogs::setHook([this](const Dialogs::Request &r) {
            m_shown.append(r);
            Dialogs::Answer a;
            if (r.kind == Dialogs::Request::OpenFile)
                a.files = {m_keywordFile};
            if (r.kind == Dialogs::Request::Input) {
                a.value = QStringLiteral("0");
                if (m_cancelInput)
                    a.button = Dialogs::Answer::Cancel;
            }
            if (r.kind == Dialogs::Request::Confirmation)
                a.button = m_exitAnswer;
            // A new search lets the last one's numbers go.
            if (r.kind == Dialogs::Request::SaveOrDiscard)
                a.button = Dialogs::Answer::No;
            return a;
        });
    }

    void cleanupTestCase() { Dialogs::setHook({}); }

    void everyPageIsReadAndACheckIsWaitedFor()
    {
        auto w = searchWith(u"三页\r\n验证\r\n一页\r\n");

        // All three pages of the first keyword, then the check page.
        QTRY_VERIFY_WITH_TIMEOUT(w->session->isHeldForCheck(), 60000);
        QCOMPARE(w->panelText(6), kHeld);
        QCOMPARE(requests(), (QList<QByteArray>{searchTarget(word(u"三页"), 0), searchTarget(word(u"三页"), 10),
                                                 searchTarget(word(u"三页"), 20), searchTarget(word(u"验证"), 0)}));
        QCOMPARE(m_service->server().otherRequests.size(), 1);
        QCOMPARE(w->panelText(3), QStringLiteral("2"));
        QVERIFY(w->stopButton->isEnabled());
        QVERIFY(!w->searchButton->isEnabled());

        // Held: nothing is asked of the service until the person is through;
        // the one request that comes is the pane's own way back to the search.
        QTRY_VERIFY_WITH_TIMEOUT(!w->session->isHeldForCheck(), 30000);
        QCOMPARE(requests().size(), 5);
        QCOMPARE(requests().last(), searchTarget(word(u"验证"), 0));
        QCOMPARE(w->panelText(6), QStringLiteral("安全验证已通过，继续搜索..."));

        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 60000);
        QCOMPARE(requests().size(), 6);
        QCOMPARE(requests().last(), searchTarget(word(u"一页"), 0));
        QCOMPARE(w->resultModel->numbers(), (QList<QByteArray>{"13900000001", "15800000002", "18600000003",
                                                                "13700000004", "14700000005"}));
        QVERIFY2(settingsFile().contains("process=2\r\n"), settingsFile().constData());
        verifyNoErrorBox();
    }

    void stopWhileHeldSavesTheHeldKeyword()
    {
        auto w = searchWith(u"一页\r\n停留\r\n三页\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(w->session->isHeldForCheck(), 60000);
        QCOMPARE(w->panelText(6), kHeld);

        // Exit asks as ever; No keeps the run held.
        m_exitAnswer = Dialogs::Answer::No;
        w->exitButton->click();
        m_exitAnswer = Dialogs::Answer::Yes;
        QCOMPARE(m_shown.last().kind, Dialogs::Request::Confirmation);
        QCOMPARE(m_shown.last().text, QStringLiteral("确认退出Harvelo吗?"));
        QVERIFY(w->isVisible());
        QVERIFY(w->session->isHeldForCheck());

        w->stopButton->click();
        QCOMPARE(w->panelText(6), kDone);
        QVERIFY(!w->session->isHeldForCheck());
        QVERIFY(w->searchButton->isEnabled());
        QVERIFY(!w->stopButton->isEnabled());
        QVERIFY2(settingsFile().contains("process=1\r\n"), settingsFile().constData());
        QTest::qWait(3000);
        QCOMPARE(requests(), (QList<QByteArray>{searchTarget(word(u"一页"), 0), searchTarget(word(u"停留"), 0)}));
        QCOMPARE(w->resultModel->numbers(), QList<QByteArray>{"14700000005"});

        // The next Search proposes the held keyword.
        m_cancelInput = true;
        w->searchButton->click();
        QCOMPARE(m_shown.last().kind, Dialogs::Request::Input);
        QCOMPARE(m_shown.last().value, QStringLiteral("1"));
        verifyNoErrorBox();
    }

    void aCheckIsHeldOnceLoadedAndEndsTheRunWhenNotPassedInTime()
    {
        auto w = searchWith(u"停留\r\n一页\r\n");
        w->session->setCheckPageWait(std::chrono::seconds(3));
        // Held as soon as the check page has loaded, not when the first page
        // would have been read, ten seconds after Search.
        QTRY_VERIFY_WITH_TIMEOUT(w->session->isHeldForCheck(), 30000);
        QCOMPARE(w->run().ElapsedSeconds, 0); // no tick yet
        QCOMPARE(w->panelText(6), kHeld);

        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 10000);
        QVERIFY(!w->session->isHeldForCheck());
        QVERIFY(w->searchButton->isEnabled());
        QVERIFY2(settingsFile().contains("process=0\r\n"), settingsFile().constData());
        QTRY_COMPARE(m_shown.last().kind, Dialogs::Request::Warning);
        QCOMPARE(m_shown.last().text,
                 QStringLiteral("百度安全验证在3秒内没有完成，搜索已经终止。当前关键字的位置已经保存，下次搜索时可从这里继续。"));
        QCOMPARE(requests(), QList<QByteArray>{searchTarget(word(u"停留"), 0)});
        QVERIFY(w->resultModel->numbers().isEmpty());
        verifyNoErrorBox();
    }

    // From the check page the person goes to the service's home page: the
    // run stays held and says so, whatever the wait, until the person takes
    // the way back to the held search and passes the check there. Then the
    // held page is read, and the run goes on from it.
    void aDetourFromTheCheckPageKeepsTheRunHeld()
    {
        auto w = searchWith(u"绕路\r\n一页\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(w->session->isHeldForCheck(), 60000);
        QCOMPARE(requests(), (QList<QByteArray>{searchTarget(word(u"绕路"), 0), searchTarget(word(u"绕路"), 10)}));
        QVERIFY(w->reopenSearchButton->isVisible());
        QCOMPARE(w->resultModel->numbers(), QList<QByteArray>{"13700000021"});

        // A person's click on the check page's "返回首页".
        auto *view = qobject_cast<QWebEngineView *>(w->browserView);
        QVERIFY(view);
        QPoint link;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QVariant answer;
                view->page()->runJavaScript(
                    QStringLiteral("(function () { var a = document.querySelector('.timeout a');"
                                   " if (!a) return ''; var r = a.getBoundingClientRect();"
                                   " return r.width > 0 ? Math.round(r.left + r.width / 2) + ',' +"
                                   " Math.round(r.top + r.height / 2) : ''; })()"),
                    [&answer](const QVariant &v) { answer = v; });
                if (!QTest::qWaitFor([&] { return answer.isValid(); }, 2000))
                    return false;
                const QStringList xy = answer.toString().split(u',');
                if (xy.size() != 2)
                    return false;
                link = QPoint(xy.at(0).toInt(), xy.at(1).toInt());
                return true;
            }(),
            20000);
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, link);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->server().otherRequests.last(), QByteArray("/"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            w->panelText(6),
            QStringLiteral("搜索暂停中：已离开搜索页，请点“重新打开搜索页”"),
            10000);
        // Pages go by at two seconds; none is asked for or read.
        QTest::qWait(5000);
        QVERIFY(w->session->isHeldForCheck());
        QCOMPARE(requests().size(), 2);
        QCOMPARE(w->resultModel->numbers(), QList<QByteArray>{"13700000021"});
        QVERIFY(w->reopenSearchButton->isVisible());

        // The way back: the held request again, answered with a check that
        // the person passes this time.
        QTest::mouseClick(w->reopenSearchButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(requests().size(), 3, 10000);
        QCOMPARE(requests().last(), searchTarget(word(u"绕路"), 10));
        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kHeld, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->session->isHeldForCheck(), 30000);
        QVERIFY(!w->reopenSearchButton->isVisible());

        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 60000);
        QCOMPARE(requests(), (QList<QByteArray>{searchTarget(word(u"绕路"), 0), searchTarget(word(u"绕路"), 10),
                                                 searchTarget(word(u"绕路"), 10), searchTarget(word(u"绕路"), 10),
                                                 searchTarget(word(u"一页"), 0)}));
        QCOMPARE(w->resultModel->numbers(), (QList<QByteArray>{"13700000021", "13700000022", "14700000005"}));
        QVERIFY2(settingsFile().contains("process=1\r\n"), settingsFile().constData());
        verifyNoErrorBox();
    }
};

QTEST_MAIN(TestServicePages)
#include "tst_servicepages.moc"
