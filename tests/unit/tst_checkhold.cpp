// The hold on a run that met the service's check page: which pages end it,
// and how it looks at the pane.
#include "support/ScriptedPageSource.h"

#include "base/AnsiText.h"
#include "search/CheckHold.h"
#include "search/RequestUrl.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString kCheckAddress = QStringLiteral("https://wappass.baidu.com/static/captcha/tuxing.html?backurl=x");

HeldRequest heldFor(const char16_t *keyword, qint32 offset)
{
    const QByteArray bytes = Ansi::fromUnicode(keyword);
    return HeldRequest{Ansi::toUnicode(MakePageUrl(MakeBaseUrl("www.baidu.com", UrlEncodeKeyword(bytes)), offset)),
                       bytes, offset};
}

} // namespace

class TestCheckHold : public QObject
{
    Q_OBJECT

private slots:
    void theHeldSearchIsRecognised_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("held");
        const QString k = QStringLiteral("手机 13");
        // "手机 13" in GBK, as the program asks for it, and in UTF-8, as the
        // service writes its own addresses.
        const QString gbk = QStringLiteral("%CA%D6%BB%FA+13");
        const QString utf8 = QStringLiteral("%E6%89%8B%E6%9C%BA%2013");
        QTest::newRow("the held request itself")
            << QStringLiteral("http://www.baidu.com/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=%1&pn=20&cl=3").arg(gbk)
            << k << 20 << true;
        QTest::newRow("the service's own address, GBK") << QStringLiteral("https://www.baidu.com/s?wd=%1&pn=20").arg(gbk)
                                                        << k << 20 << true;
        QTest::newRow("the program's form with word=, on another path")
            << QStringLiteral("https://www.baidu.com/s?word=%1&pn=20").arg(gbk) << k << 20 << true;
        QTest::newRow("the first wd counts, a later one does not")
            << QStringLiteral("https://www.baidu.com/s?wd=%1&pn=20&wd=x").arg(gbk) << k << 20 << true;
        QTest::newRow("the service's own address, UTF-8")
            << QStringLiteral("https://www.baidu.com/s?ie=utf-8&wd=%1&pn=20").arg(utf8) << k << 20 << true;
        QTest::newRow("first page without an offset") << QStringLiteral("https://www.baidu.com/s?wd=%1").arg(gbk) << k
                                                      << 0 << true;
        QTest::newRow("later page without an offset") << QStringLiteral("https://www.baidu.com/s?wd=%1").arg(gbk) << k
                                                      << 10 << false;
        QTest::newRow("the held keyword at another page")
            << QStringLiteral("https://www.baidu.com/s?wd=%1&pn=10").arg(gbk) << k << 20 << false;
        QTest::newRow("another keyword") << QStringLiteral("https://www.baidu.com/s?wd=%CA%D6%BB%FA&pn=20") << k << 20
                                         << false;
        QTest::newRow("a longer keyword") << QStringLiteral("https://www.baidu.com/s?wd=%1+1&pn=20").arg(gbk) << k << 20
                                          << false;
        QTest::newRow("the home page") << QStringLiteral("https://www.baidu.com/") << k << 0 << false;
        QTest::newRow("the held search on another host")
            << QStringLiteral("https://www.example.com/s?wd=%1&pn=20").arg(gbk) << k << 20 << false;
        QTest::newRow("the check page carrying the request back")
            << QStringLiteral("https://wappass.baidu.com/static/captcha/tuxing.html?wd=%1&pn=20").arg(gbk) << k << 20
            << false;
        QTest::newRow("an offset that is no number") << QStringLiteral("https://www.baidu.com/s?wd=%1&pn=x").arg(gbk)
                                                     << k << 0 << false;
        QTest::newRow("an empty keyword") << QStringLiteral("https://www.baidu.com/s?wd=&pn=0") << QString() << 0 << true;
        QTest::newRow("no keyword at all") << QStringLiteral("https://www.baidu.com/s?pn=0") << QString() << 0 << false;
    }
    void theHeldSearchIsRecognised()
    {
        QFETCH(QString, address);
        QFETCH(QString, keyword);
        QFETCH(int, offset);
        QFETCH(bool, held);
        const HeldRequest request{QStringLiteral("http://www.baidu.com/baidu?word=unused"), Ansi::fromUnicode(keyword),
                                  offset};
        // The held request's own address counts whatever its form.
        const HeldRequest asked = heldFor(reinterpret_cast<const char16_t *>(keyword.utf16()), offset);
        QCOMPARE(showsHeldSearch(address, request, "www.baidu.com") || showsHeldSearch(address, asked, "www.baidu.com"),
                 held);
    }

    // Looks go out one at a time, every poll while none is out; a page that
    // loads while one is out is looked at at once, and the look left out
    // counts no more.
    void aLoadIsLookedAtAtOnceAndLooksGoOneAtATime()
    {
        ScriptedPageSource source;
        source.holdAnswers = true;
        CheckHold hold(&source);
        QSignalSpy passed(&hold, &CheckHold::passed);
        const HeldRequest request = heldFor(u"k", 10);
        hold.begin(request, "www.baidu.com");
        QCOMPARE(source.fetches, 0);
        QTRY_COMPARE(source.fetches, 1); // the first poll
        QTest::qWait(2500);              // two more polls, the look still out
        QCOMPARE(source.fetches, 1);

        hold.pageLoaded();
        QCOMPARE(source.fetches, 2);
        // The look given up on answers at last: it counts for nothing.
        source.held.takeFirst()(PageView{request.address, QStringLiteral("k_百度搜索"), QString()});
        QVERIFY(hold.isHeld());
        QCOMPARE(passed.size(), 0);
        source.held.takeFirst()(PageView{request.address, QStringLiteral("k_百度搜索"), QString()});
        QVERIFY(!hold.isHeld());
        QCOMPARE(passed.size(), 1);
        QVERIFY(!hold.deadline().isActive());
    }

    void whatThePaneShowsIsToldWhenItChanges()
    {
        ScriptedPageSource source;
        CheckHold hold(&source);
        QSignalSpy still(&hold, &CheckHold::stillHeld);
        const HeldRequest request = heldFor(u"k", 0);
        hold.begin(request, "www.baidu.com");
        source.pageAddress = kCheckAddress;
        source.pageTitle = QStringLiteral("百度安全验证");
        hold.pageLoaded();
        QCOMPARE(still.size(), 0); // held on the check page, as it began
        source.pageAddress = QStringLiteral("https://www.baidu.com/");
        source.pageTitle = QStringLiteral("百度一下，你就知道");
        hold.pageLoaded();
        hold.pageLoaded();
        QCOMPARE(still.size(), 1);
        QCOMPARE(still.at(0).at(0).value<CheckHold::Shown>(), CheckHold::Shown::Elsewhere);
        source.pageAddress = kCheckAddress;
        source.pageTitle = QStringLiteral("百度安全验证");
        hold.pageLoaded();
        QCOMPARE(still.size(), 2);
        QCOMPARE(still.at(1).at(0).value<CheckHold::Shown>(), CheckHold::Shown::CheckPage);
        // A page with no document yet says nothing.
        source.pageText = std::nullopt;
        hold.pageLoaded();
        QCOMPARE(still.size(), 2);
        QVERIFY(hold.isHeld());

        // A new hold begins on the check page, whatever the last one saw.
        source.pageText = QString();
        source.pageAddress = QStringLiteral("https://www.baidu.com/");
        source.pageTitle = QStringLiteral("百度一下，你就知道");
        hold.pageLoaded();
        QCOMPARE(still.size(), 3);
        hold.begin(request, "www.baidu.com");
        source.pageAddress = kCheckAddress;
        source.pageTitle = QStringLiteral("百度安全验证");
        hold.pageLoaded();
        QCOMPARE(still.size(), 3);
    }

    // Stepped poll by poll: a look left unanswered is made again at the
    // tenth poll after it, counted afresh from each look.
    void anUnansweredLookIsMadeAgainAfterTenPolls()
    {
        ScriptedPageSource source;
        source.holdAnswers = true;
        CheckHold hold(&source);
        hold.begin(heldFor(u"k", 0), "www.baidu.com");
        QTimer *poll = hold.findChild<QTimer *>(QStringLiteral("checkPagePoll"));
        QVERIFY(poll);
        poll->stop();
        const auto polls = [&](int count) {
            for (int i = 0; i < count; ++i)
                QVERIFY(QMetaObject::invokeMethod(poll, "timeout"));
        };
        polls(1);
        QCOMPARE(source.fetches, 1);
        polls(9);
        QCOMPARE(source.fetches, 1);
        polls(1);
        QCOMPARE(source.fetches, 2);
        // Answered: the next poll looks, and ten more polls go by before
        // that look is made again.
        source.held.takeLast()(PageView{kCheckAddress, QStringLiteral("百度安全验证"), QString()});
        polls(1);
        QCOMPARE(source.fetches, 3);
        polls(9);
        QCOMPARE(source.fetches, 3);
        polls(1);
        QCOMPARE(source.fetches, 4);
    }

    void aLookOfTheHoldBeforeAnswersForNobody()
    {
        ScriptedPageSource source;
        source.holdAnswers = true;
        CheckHold hold(&source);
        QSignalSpy passed(&hold, &CheckHold::passed);
        hold.begin(heldFor(u"a", 0), "www.baidu.com");
        hold.pageLoaded();
        const HeldRequest next = heldFor(u"b", 0);
        hold.begin(next, "www.baidu.com");
        source.held.takeFirst()(PageView{next.address, QStringLiteral("b_百度搜索"), QString()});
        QVERIFY(hold.isHeld());
        QCOMPARE(passed.size(), 0);
    }

    void theWaitEndsTheHold()
    {
        ScriptedPageSource source;
        source.holdAnswers = true;
        CheckHold hold(&source);
        QSignalSpy expired(&hold, &CheckHold::expired);
        hold.setWait(std::chrono::milliseconds(50));
        hold.begin(heldFor(u"k", 0), "www.baidu.com");
        QTRY_COMPARE(expired.size(), 1);
        QVERIFY(!hold.isHeld());
        // Nothing more is looked at once it has ended.
        const int fetches = source.fetches;
        QTest::qWait(1200);
        QCOMPARE(source.fetches, fetches);
        hold.pageLoaded();
        QCOMPARE(source.fetches, fetches);
    }
};

QTEST_GUILESS_MAIN(TestCheckHold)
#include "tst_checkhold.moc"
