// The search run without a window: a scripted page source, the options set
// by the test, and ticks called directly.
#include "support/ScriptedPageSource.h"

#include "base/AnsiText.h"
#include "base/Error.h"
#include "search/SearchSession.h"

#include <QTest>

namespace {

const QString kPageWithMarker = QStringLiteral("结果 13900000001\r\n上一页 1 2 3 下一页>\r\n");
const QString kLastPage = QStringLiteral("结果 15800000002\r\n");
const QString kCheckAddress = QStringLiteral("https://wappass.baidu.com/static/captcha/tuxing.html?backurl=x");
// A number on the check page must not be listed: it is no result.
const QString kCheckText = QStringLiteral("百度安全验证\r\n请完成下方验证后继续操作\r\n反馈 13700000009\r\n");

QString pageUrl(const QString &word, int pn)
{
    return QStringLiteral("http://www.baidu.com/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=%1&pn=%2&cl=3").arg(word).arg(pn);
}

// One session and everything it reports.
struct Harness
{
    ScriptedPageSource source;
    SearchSession session{&source};
    SearchSession::Options options;
    QList<qint32> savedPositions; // KeywordIndex at every save
    bool refuseSaves = false;
    QStringList errors;
    QStringList statuses;
    QList<QByteArray> listed;
    int listings = 0; // numbersListed signals
    qint32 lastCount = -1;
    QList<qint32> keywordNumbers;
    std::optional<bool> busy;
    int started = 0;
    int finished = 0;
    int checksShown = 0;
    int checksPassed = 0;
    int checkWaitsExpired = 0;

    explicit Harness(const QList<QByteArray> &keywords)
    {
        session.run().KeywordList = keywords;
        session.setOptionsReader([this] { return options; });
        session.setProgressSaver([this] {
            if (refuseSaves)
                throw HarveloError(QStringLiteral("Unable to write to x.ini"));
            savedPositions << session.run().KeywordIndex;
        });
        session.setGuard([this](const std::function<void()> &work) {
            try {
                work();
            } catch (const HarveloError &e) {
                errors << e.message();
            }
        });
        QObject::connect(&session, &SearchSession::statusChanged, &session, [this](const QString &s) { statuses << s; });
        QObject::connect(&session, &SearchSession::numbersListed, &session,
                         [this](const QList<QByteArray> &n, qint32 count) {
                             listed += n;
                             ++listings;
                             lastCount = count;
                         });
        QObject::connect(&session, &SearchSession::keywordRequested, &session, [this](qint32 k) { keywordNumbers << k; });
        QObject::connect(&session, &SearchSession::busyChanged, &session, [this](bool b) { busy = b; });
        QObject::connect(&session, &SearchSession::runStarted, &session, [this] { ++started; });
        QObject::connect(&session, &SearchSession::runFinished, &session, [this] { ++finished; });
        QObject::connect(&session, &SearchSession::checkPageShown, &session, [this] { ++checksShown; });
        QObject::connect(&session, &SearchSession::checkPagePassed, &session, [this] { ++checksPassed; });
        QObject::connect(&session, &SearchSession::checkPageWaitExpired, &session, [this] { ++checkWaitsExpired; });
    }
    // The browser now shows the service's check page.
    void showCheckPage()
    {
        source.pageAddress = kCheckAddress;
        source.pageTitle = QStringLiteral("百度安全验证");
        source.pageText = kCheckText;
    }
    // The browser shows a result page of the service again, at the address
    // the service writes for it.
    void showResultPage(const QString &text, const QString &word = QStringLiteral("k1"), int pn = 0)
    {
        source.pageAddress = QStringLiteral("https://www.baidu.com/s?wd=%1&pn=%2").arg(word).arg(pn);
        source.pageTitle = word + QStringLiteral("_百度搜索");
        source.pageText = text;
    }
    // Held by a check page: nothing requested, listed or paced.
    void verifyHeld(int navigationCount)
    {
        QVERIFY(session.isHeldForCheck());
        QVERIFY(!timer().isActive());
        QCOMPARE(source.navigations.size(), navigationCount);
        QVERIFY(listed.isEmpty());
        QCOMPARE(busy, std::optional<bool>(true));
        QCOMPARE(finished, 0);
    }
    void start(qint32 position = 0)
    {
        session.acceptStartPosition(position);
        session.start();
    }
    // A tick as the timer runs it: through the guard.
    void tick()
    {
        try {
            session.tick();
        } catch (const HarveloError &e) {
            errors << e.message();
        }
    }
    const QTimer &timer() const { return session.pacingTimer(); }
    QString status() const { return statuses.value(statuses.size() - 1); }
};

} // namespace

class TestSearchSession : public QObject
{
    Q_OBJECT

private slots:
    void startPositionIsHeldToTheList_data()
    {
        QTest::addColumn<qint32>("position");
        QTest::addColumn<bool>("beyond");
        QTest::addColumn<qint32>("held");
        QTest::addColumn<qint32>("searched"); // the keyword number the run then requests
        QTest::newRow("first") << 0 << false << 0 << 1;
        QTest::newRow("last") << 2 << false << 2 << 3;
        QTest::newRow("list length") << 3 << true << 3 << 1;
        QTest::newRow("far beyond") << 40 << true << 40 << 1;
        QTest::newRow("negative") << -5 << false << 0 << 1;
    }
    void startPositionIsHeldToTheList()
    {
        QFETCH(qint32, position);
        QFETCH(bool, beyond);
        QFETCH(qint32, held);
        QFETCH(qint32, searched);
        Harness h({"k1", "k2", "k3"});
        QCOMPARE(h.session.acceptStartPosition(position), beyond);
        QCOMPARE(h.session.run().KeywordIndex, held);
        // Left as it is, a position beyond the list starts at the first keyword.
        h.session.start();
        QCOMPARE(h.keywordNumbers, QList<qint32>{searched});
    }

    // Nothing to start from is nothing to warn of.
    void theFirstPositionOfAnEmptyListIsNotBeyondIt()
    {
        Harness h({});
        QVERIFY(!h.session.acceptStartPosition(0));
        QCOMPARE(h.session.run().KeywordIndex, 0);
    }

    void aRunRequestsTheFirstPageAndWaitsTenSeconds()
    {
        Harness h({"k1", Ansi::fromUnicode(u" 手机 13 "), "   "});
        // Before any run the timer idles at the interval it was made with.
        QCOMPARE(h.timer().interval(), 8000);
        QVERIFY(!h.timer().isActive());
        h.start(1);
        QCOMPARE(h.source.navigations, QList<QString>{pageUrl(QStringLiteral("%CA%D6%BB%FA+13"), 0)});
        QCOMPARE(h.keywordNumbers, QList<qint32>{2});
        QCOMPARE(h.session.run().KeywordIndex, 2);
        QCOMPARE(h.session.run().PageOffset, 10);
        QCOMPARE(h.started, 1);
        QCOMPARE(h.busy, std::optional<bool>(true));
        QCOMPARE(h.status(), QStringLiteral("启动搜索请稍候..."));
        QVERIFY(h.timer().isActive());
        QCOMPARE(h.timer().interval(), 10000);
        // Pacing is a throttle on the service: the timer must keep to it.
        QCOMPARE(h.timer().timerType(), Qt::PreciseTimer);

        // A blank keyword is still searched, with an empty word.
        h.source.pageText = kLastPage;
        h.tick();
        QCOMPARE(h.source.navigations.last(), pageUrl(QString(), 0));
        QCOMPARE(h.listings, 1);
        // A page without numbers tells the window nothing.
        h.source.pageText = QStringLiteral("没有号码的一页\r\n");
        h.tick();
        QCOMPARE(h.finished, 1);
        QCOMPARE(h.listings, 1);
    }

    void pagesFollowTheMarkerThenTheNextKeyword()
    {
        Harness h({"k1", "k2"});
        h.start();
        h.source.pageText = kPageWithMarker;
        h.tick();
        QCOMPARE(h.status(), QStringLiteral("正在搜索..."));
        QCOMPARE(h.timer().interval(), 5000);
        QVERIFY(h.timer().isActive());
        h.tick();
        h.source.pageText = kLastPage;
        h.tick();
        QCOMPARE(h.source.navigations,
                 (QList<QString>{pageUrl(QStringLiteral("k1"), 0), pageUrl(QStringLiteral("k1"), 10),
                                 pageUrl(QStringLiteral("k1"), 20), pageUrl(QStringLiteral("k2"), 0)}));
        QCOMPARE(h.keywordNumbers, (QList<qint32>{1, 1, 1, 2}));
        QVERIFY(h.timer().isActive()); // the second keyword's last page is still to be read
        QVERIFY(h.savedPositions.isEmpty());
        h.tick();
        QCOMPARE(h.status(), QStringLiteral("搜索已经结束!"));
        QCOMPARE(h.finished, 1);
        QCOMPARE(h.busy, std::optional<bool>(false));
        QVERIFY(!h.timer().isActive());
        QCOMPARE(h.savedPositions, QList<qint32>{2});
        // 去重 is off: the repeat on the second page is listed again.
        QCOMPARE(h.listed, (QList<QByteArray>{"13900000001", "13900000001", "15800000002", "15800000002"}));
        QCOMPARE(h.lastCount, 4);
        QVERIFY(h.errors.isEmpty());
    }

    void pageLimitEndsAKeywordThatStillShowsTheMarker_data()
    {
        QTest::addColumn<int>("maxPages");
        QTest::newRow("one page") << 1;
        QTest::newRow("all 76 pages") << 76;
    }
    void pageLimitEndsAKeywordThatStillShowsTheMarker()
    {
        QFETCH(int, maxPages);
        Harness h({"k1", "k2"});
        h.options.pageLimit = maxPages;
        h.start();
        h.source.pageText = kPageWithMarker;
        for (int i = 0; i < maxPages; ++i)
            h.tick();
        QCOMPARE(h.source.navigations.size(), maxPages + 1);
        QCOMPARE(h.source.navigations.at(maxPages - 1), pageUrl(QStringLiteral("k1"), (maxPages - 1) * 10));
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k2"), 0));
    }

    void repeatsAreSuppressedAcrossRunsWhileTheBoxIsTicked()
    {
        Harness h({"k1"});
        h.options.suppressRepeats = true;
        h.source.pageText = QStringLiteral("13900000001 15800000002\r\n13900000001\r\n");
        h.start();
        h.tick();
        QCOMPARE(h.listed, (QList<QByteArray>{"13900000001", "15800000002"}));
        // A new run starts its count afresh but remembers what was listed.
        h.listed.clear();
        h.source.pageText = QStringLiteral("15800000002 13700000007\r\n");
        QCOMPARE(h.finished, 1);
        h.start();
        // The finished run's page and pacing seconds are gone with it.
        QVERIFY(h.session.run().PageLines.isEmpty());
        QCOMPARE(h.session.run().ElapsedSeconds, 0);
        h.tick();
        QCOMPARE(h.listed, QList<QByteArray>{"13700000007"});
        QCOMPARE(h.lastCount, 1);
        QCOMPARE(h.session.run().SeenNumbers.size(), 3);
        // A page of repeats alone tells the window nothing.
        const int listings = h.listings;
        h.source.pageText = QStringLiteral("13700000007 13900000001\r\n");
        h.start();
        h.tick();
        QCOMPARE(h.finished, 3);
        QCOMPARE(h.listings, listings);
    }

    void theExclusionListLeavesNumbersOutAndCountsThem_data()
    {
        QTest::addColumn<bool>("suppressRepeats");
        QTest::addColumn<QList<QByteArray>>("excluded");
        QTest::addColumn<QList<QByteArray>>("listed");
        QTest::addColumn<qint32>("excludedCount");

        using Numbers = QList<QByteArray>;
        QTest::newRow("every time it is met") << false << Numbers{"13900000001"}
                                              << Numbers{"15800000002", "13700000007", "15800000002"} << 2;
        QTest::newRow("once with 去重, as it would have been listed")
            << true << Numbers{"13900000001"} << Numbers{"15800000002", "13700000007"} << 1;
        QTest::newRow("several numbers") << true << Numbers{"13700000007", "15800000002", "13900000001"} << Numbers{} << 3;
        QTest::newRow("a list none of whose numbers come")
            << true << Numbers{"18600000003"} << Numbers{"13900000001", "15800000002", "13700000007"} << 0;
    }

    void theExclusionListLeavesNumbersOutAndCountsThem()
    {
        QFETCH(bool, suppressRepeats);
        QFETCH(QList<QByteArray>, excluded);
        QFETCH(QList<QByteArray>, listed);
        QFETCH(qint32, excludedCount);

        Harness h({"k1"});
        h.options.suppressRepeats = suppressRepeats;
        auto numbers = std::make_shared<ExcludedNumbers>();
        for (const QByteArray &number : excluded)
            QVERIFY(numbers->add(number));
        numbers->seal();
        h.session.setExclusion(numbers);
        QList<qint32> told;
        QObject::connect(&h.session, &SearchSession::numbersExcluded, &h.session, [&](qint32 count) { told << count; });
        h.source.pageText = QStringLiteral("13900000001 15800000002\r\n13900000001 13700000007\r\n15800000002\r\n");
        h.start();
        h.tick();
        QCOMPARE(h.finished, 1);
        QCOMPARE(h.listed, listed);
        QCOMPARE(h.session.run().FoundCount, qint32(listed.size()));
        QCOMPARE(h.session.run().ExcludedCount, excludedCount);
        QCOMPARE(told.value(told.size() - 1, 0), excludedCount);
        QCOMPARE(h.session.progress().excludedCount(), excludedCount);
        // Left out, not seen: only the listed numbers are remembered.
        if (suppressRepeats)
            QCOMPARE(h.session.run().SeenNumbers.size(), qsizetype(listed.size()));
        QVERIFY2(h.session.progress().summaryText().contains(QStringLiteral("个号码，已排除 %1 个，用时").arg(excludedCount)),
                 qPrintable(h.session.progress().summaryText()));
    }

    void aNumberLeftOutIsListedOnceTheListNoLongerHasIt()
    {
        Harness h({"k1"});
        h.options.suppressRepeats = true;
        auto numbers = std::make_shared<ExcludedNumbers>();
        QVERIFY(numbers->add("13900000001"));
        numbers->seal();
        h.session.setExclusion(numbers);
        h.source.pageText = QStringLiteral("13900000001 15800000002\r\n");
        h.start();
        h.tick();
        QCOMPARE(h.listed, QList<QByteArray>{"15800000002"});
        QCOMPARE(h.session.run().ExcludedCount, 1);

        // The next run has no list: the number comes, the count starts
        // afresh and the sum no longer speaks of an exclusion.
        h.listed.clear();
        h.session.setExclusion(nullptr);
        h.start();
        QCOMPARE(h.session.run().ExcludedCount, 0);
        h.tick();
        QCOMPARE(h.listed, QList<QByteArray>{"13900000001"});
        QVERIFY(!h.session.progress().summaryText().contains(QStringLiteral("排除")));

        // A number listed before the list had it is a repeat with 去重, not
        // a number left out.
        h.listed.clear();
        h.session.setExclusion(numbers);
        h.start();
        h.tick();
        QVERIFY(h.listed.isEmpty());
        QCOMPARE(h.session.run().ExcludedCount, 0);
    }

    void stopWhileAPageLoadsHarvestsItThenEnds_data()
    {
        QTest::addColumn<QString>("lastPage");
        QTest::newRow("a page with the next-page marker") << QStringLiteral("13700000007\r\n下一页>\r\n");
        QTest::newRow("the keyword's last page") << QStringLiteral("13700000007\r\n");
    }
    void stopWhileAPageLoadsHarvestsItThenEnds()
    {
        QFETCH(QString, lastPage);
        Harness h({"k1", "k2"});
        h.start();
        h.source.pageText = kPageWithMarker;
        h.tick();
        h.session.stop();
        QCOMPARE(h.status(), QStringLiteral("终止搜索..."));
        QCOMPARE(h.busy, std::optional<bool>(false));
        QVERIFY(h.timer().isActive()); // the page in hand is still read
        QVERIFY(h.savedPositions.isEmpty());

        h.source.pageText = lastPage;
        h.tick();
        QCOMPARE(h.source.navigations.size(), 2);
        QCOMPARE(h.listed, (QList<QByteArray>{"13900000001", "13700000007"}));
        QCOMPARE(h.status(), QStringLiteral("搜索已经结束!"));
        QVERIFY(!h.timer().isActive());
        QCOMPARE(h.savedPositions, QList<qint32>{1});
    }

    void autosaveFallsOnEvery120thTickAtSpeed5_data()
    {
        QTest::addColumn<bool>("autosave");
        QTest::newRow("autosave on") << true;
        QTest::newRow("autosave off") << false;
    }
    void autosaveFallsOnEvery120thTickAtSpeed5()
    {
        QFETCH(bool, autosave);
        Harness h({"k1", "k2", "k3", "k4"});
        h.options.autosave = autosave;
        h.start();
        h.source.pageText = kPageWithMarker;
        for (int i = 1; i <= 119; ++i)
            h.tick();
        QVERIFY(h.savedPositions.isEmpty());
        h.tick(); // the 120th: 600 pacing seconds
        QCOMPARE(h.savedPositions, autosave ? QList<qint32>{2} : QList<qint32>{}); // 2nd keyword in progress
        for (int i = 121; i <= 239; ++i)
            h.tick();
        QCOMPARE(h.savedPositions.size(), autosave ? 1 : 0);
        h.tick();
        QCOMPARE(h.savedPositions, autosave ? (QList<qint32>{2, 4}) : QList<qint32>{});
        QVERIFY(h.timer().isActive());
    }

    void aRefusedAutosaveHaltsTheTick()
    {
        Harness h({"k1"});
        h.options.autosave = true;
        h.options.pacingSeconds = 1000;
        h.refuseSaves = true;
        h.start();
        h.source.pageText = kPageWithMarker;
        h.tick();
        QCOMPARE(h.errors.size(), 1);
        QCOMPARE(h.source.fetches, 0); // the page was not read
        QVERIFY(!h.timer().isActive());
        QCOMPARE(h.busy, std::optional<bool>(true));
    }

    void aPageThatCannotBeReadHaltsTheRunUntilStop()
    {
        Harness h({"k1", "k2"});
        h.start();
        h.source.pageText = std::nullopt;
        h.tick();
        QCOMPARE(h.errors.size(), 1);
        QVERIFY(!h.timer().isActive());
        QCOMPARE(h.busy, std::optional<bool>(true));
        QCOMPARE(h.source.navigations.size(), 1);

        h.session.stop();
        QCOMPARE(h.busy, std::optional<bool>(false));
        QVERIFY(!h.timer().isActive());
        QVERIFY(h.savedPositions.isEmpty()); // Stop alone does not finish the run
    }

    void aReadThatNeverAnswersHaltsTheRunUntilStop()
    {
        // A page process that died or hangs never answers the read.
        Harness h({"k1", "k2"});
        h.session.setPageReadTimeout(std::chrono::milliseconds(20));
        h.start();
        h.source.holdAnswers = true;
        h.tick();
        QVERIFY(h.errors.isEmpty());
        QTRY_COMPARE(h.errors, QStringList{QStringLiteral("无法读取搜索结果页面：浏览器没有应答")});
        QVERIFY(!h.timer().isActive());
        QCOMPARE(h.busy, std::optional<bool>(true));
        QCOMPARE(h.source.navigations.size(), 1);

        // An answer after the bound is too late to move the halted run on.
        h.source.held.takeFirst()(h.source.pageWith(kPageWithMarker));
        QVERIFY(h.listed.isEmpty());
        QCOMPARE(h.source.navigations.size(), 1);
        QVERIFY(!h.timer().isActive());

        h.session.stop();
        QCOMPARE(h.busy, std::optional<bool>(false));
        QVERIFY(h.savedPositions.isEmpty());

        // The next run reads its pages again.
        h.source.holdAnswers = false;
        h.start();
        h.source.pageText = kLastPage;
        h.tick();
        QCOMPARE(h.listed, QList<QByteArray>{"15800000002"});
        QCOMPARE(h.errors.size(), 1);
        QVERIFY(h.timer().isActive());
    }

    void aReadAnsweredInTimeKeepsNoDeadline()
    {
        Harness h({"k1", "k2"});
        // Unless set, one deadline of 30 s for each read.
        QVERIFY(h.session.pageReadDeadline().isSingleShot());
        QCOMPARE(h.session.pageReadDeadline().intervalAsDuration(), std::chrono::milliseconds(30000));
        h.start();
        h.source.answerAsynchronously = true; // as the browser answers
        h.source.pageText = kPageWithMarker;
        h.tick();
        QVERIFY(h.session.pageReadDeadline().isActive());
        QTRY_COMPARE(h.listed, QList<QByteArray>{"13900000001"});
        QVERIFY(!h.session.pageReadDeadline().isActive());
        QVERIFY(h.errors.isEmpty());
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k1"), 10));

        h.session.setPageReadTimeout(std::chrono::milliseconds(20));
        h.source.holdAnswers = true;
        h.tick();
        QVERIFY(h.session.pageReadDeadline().isActive());
        // A tick while the read is out does not ask the browser again.
        h.tick();
        QCOMPARE(h.source.fetches, 2);
        h.source.held.takeFirst()(h.source.pageWith(kPageWithMarker));
        QVERIFY(!h.session.pageReadDeadline().isActive());
        QTest::qWait(60);
        QVERIFY(h.errors.isEmpty());
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k1"), 20));
    }

    void aHugeKeywordIsSearchedByItsFirst512Bytes()
    {
        // One line of 16 MB: the address carries its first 256 characters.
        const QByteArray han = Ansi::fromUnicode(u"手");
        Harness h({han.repeated(8 * 1024 * 1024)});
        h.start();
        QCOMPARE(h.source.navigations.size(), 1);
        QCOMPARE(h.source.navigations.first(), pageUrl(QStringLiteral("%CA%D6").repeated(256), 0));
    }

    void aRefusedSaveAtTheEndLeavesTheRunUnfinished()
    {
        Harness h({"k1"});
        h.refuseSaves = true;
        h.start();
        h.source.pageText = kLastPage;
        h.tick();
        QCOMPARE(h.errors.size(), 1);
        QVERIFY(!h.timer().isActive());
        QVERIFY(h.status() != QStringLiteral("搜索已经结束!"));
        QCOMPARE(h.finished, 0);
        QCOMPARE(h.busy, std::optional<bool>(true));
        h.session.stop();
        QCOMPARE(h.busy, std::optional<bool>(false));
    }

    void aRestartedRunIgnoresThePageOfTheStoppedOne()
    {
        Harness h({"k1", "k2"});
        h.start();
        h.source.answerAsynchronously = true;
        h.source.pageText = QStringLiteral("13900000001\r\n下一页>\r\n");
        h.session.stop();
        h.tick();     // the stopped run's last read is under way ...
        h.start(1);   // ... when a new run starts
        QTRY_COMPARE(h.source.fetches, 1);
        QTest::qWait(20);
        // The stale page was not harvested into the new run, and the new run
        // was not ended by the old run's stop.
        QVERIFY(h.listed.isEmpty());
        QCOMPARE(h.session.run().KeywordIndex, 2);
        QVERIFY(h.timer().isActive());
        QCOMPARE(h.busy, std::optional<bool>(true));
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k2"), 0));
    }

    void aRestartedRunReadsItsPageWhileTheOldReadIsStillOut()
    {
        Harness h({"k1", "k2"});
        h.start();
        h.source.holdAnswers = true;
        h.session.stop();
        h.tick();   // the stopped run's read never answers ...
        h.start(1); // ... and a new run starts
        h.tick();
        QCOMPARE(h.source.fetches, 2); // the new run asked for its own page
        QCOMPARE(h.source.held.size(), 2);

        h.source.held.takeLast()(h.source.pageWith(QStringLiteral("13700000007\r\n下一页>\r\n")));
        QCOMPARE(h.listed, QList<QByteArray>{"13700000007"});
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k2"), 10));
        QVERIFY(h.timer().isActive());

        // The old run's answer, arriving at last, changes nothing.
        h.source.held.takeFirst()(h.source.pageWith(QStringLiteral("13900000001\r\n")));
        QCOMPARE(h.listed.size(), 1);
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k2"), 10));
        QVERIFY(h.timer().isActive());
        QCOMPARE(h.busy, std::optional<bool>(true));
    }

    // Read aside, the tick ends once the page's text has been turned into
    // lines and numbers: until then the timer is off, no other read is made
    // and the next page is not asked for; then the numbers are listed,
    // before the next request.
    void aPageReadAsideEndsTheTickOnceItsTextIsRead()
    {
        Harness h({"k1", "k2"});
        h.session.setPageWork(SearchSession::PageWork::Aside);
        h.options.suppressRepeats = true;
        QList<qsizetype> listedAtRequest;
        h.source.navigating = [&](const QString &) { listedAtRequest << h.listed.size(); };
        h.start();
        h.source.pageText = QStringLiteral("13900000001 15800000002\r\n13900000001\r\n下一页>\r\n");
        h.tick();
        QVERIFY(h.session.isReadingPageText());
        QVERIFY(!h.timer().isActive());
        QVERIFY(!h.session.pageReadDeadline().isActive());
        QVERIFY(h.listed.isEmpty());
        QCOMPARE(h.source.navigations.size(), 1);
        // Neither a tick nor a load of the pane meanwhile reads anything.
        h.tick();
        h.source.finishLoading(false);
        QCOMPARE(h.source.fetches, 1);

        QTRY_VERIFY(!h.session.isReadingPageText());
        QCOMPARE(h.listed, (QList<QByteArray>{"13900000001", "15800000002"}));
        QCOMPARE(h.listings, 1);
        QCOMPARE(h.lastCount, 2);
        QCOMPARE(h.session.run().PageLines.size(), 3);
        QVERIFY(h.session.run().HasNextPage);
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k1"), 10));
        QCOMPARE(listedAtRequest, (QList<qsizetype>{0, 2}));
        QVERIFY(h.timer().isActive());
        QCOMPARE(h.timer().interval(), 5000);

        // The keyword's last page: its repeat stays out, the next keyword is asked for.
        h.source.pageText = QStringLiteral("15800000002 13700000007\r\n");
        h.tick();
        QTRY_COMPARE(h.listed.size(), 3);
        QCOMPARE(h.listed.last(), QByteArray("13700000007"));
        QCOMPARE(h.lastCount, 3);
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k2"), 0));
        QCOMPARE(listedAtRequest.last(), 3);
        QVERIFY(h.errors.isEmpty());
    }

    void stopWhileAPageIsReadAsideHarvestsItThenEnds()
    {
        Harness h({"k1", "k2"});
        h.session.setPageWork(SearchSession::PageWork::Aside);
        h.start();
        h.source.pageText = QStringLiteral("13700000007\r\n下一页>\r\n");
        h.tick();
        QVERIFY(h.session.isReadingPageText());
        h.session.stop();
        QCOMPARE(h.busy, std::optional<bool>(false));
        QCOMPARE(h.status(), QStringLiteral("终止搜索..."));
        QCOMPARE(h.finished, 0);
        QVERIFY(h.savedPositions.isEmpty());

        QTRY_COMPARE(h.finished, 1);
        QCOMPARE(h.listed, QList<QByteArray>{"13700000007"});
        QCOMPARE(h.savedPositions, QList<qint32>{1});
        QCOMPARE(h.status(), QStringLiteral("搜索已经结束!"));
        QVERIFY(!h.timer().isActive());
        QCOMPARE(h.source.navigations.size(), 1);
    }

    // As with a read still out: the new run forgets the stopped run's page,
    // which neither lists nor remembers a number nor ends the new run.
    void aRestartedRunDropsThePageTheStoppedOneStillReadsAside()
    {
        Harness h({"k1", "k2"});
        h.session.setPageWork(SearchSession::PageWork::Aside);
        h.options.suppressRepeats = true;
        h.start();
        h.source.pageText = QStringLiteral("13900000001\r\n下一页>\r\n");
        h.session.stop();
        h.tick();
        QVERIFY(h.session.isReadingPageText());
        h.start(1);
        QVERIFY(!h.session.isReadingPageText());

        // Pages are read aside one after the other: once the new run's page
        // is listed, the stopped run's result has come and gone.
        h.source.pageText = QStringLiteral("13900000001 13700000007\r\n下一页>\r\n");
        h.tick();
        QTRY_COMPARE(h.listed, (QList<QByteArray>{"13900000001", "13700000007"}));
        QCOMPARE(h.listings, 1);
        QCOMPARE(h.session.run().SeenNumbers.size(), 2);
        QCOMPARE(h.finished, 0);
        QCOMPARE(h.busy, std::optional<bool>(true));
        QCOMPARE(h.session.run().KeywordIndex, 2);
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k2"), 10));
        QVERIFY(h.timer().isActive());
    }

    void closingDropsThePageReadAside()
    {
        Harness h({"k1", "k2"});
        h.session.setPageWork(SearchSession::PageWork::Aside);
        h.start();
        h.source.pageText = kPageWithMarker;
        h.tick();
        QVERIFY(h.session.isReadingPageText());
        h.session.cancelPacing();
        QVERIFY(!h.session.isReadingPageText());

        // A page read by hand after that is read after the dropped one.
        h.session.navigateTo("http://www.baidu.com/baidu?word=other");
        h.source.pageText = kLastPage;
        bool done = false;
        h.session.capturePage([&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(h.listed, QList<QByteArray>{"15800000002"});
        QCOMPARE(h.source.navigations.size(), 2);
        QVERIFY(!h.timer().isActive());
        QCOMPARE(h.finished, 0);
    }

    void aCheckPageHoldsTheRunUntilThePaneShowsResultsAgain()
    {
        Harness h({"k1", "k2"});
        h.start();
        h.showCheckPage();
        h.tick();
        h.verifyHeld(1);
        QCOMPARE(h.checksShown, 1);
        QCOMPARE(h.status(), QStringLiteral("百度要求安全验证：请在右侧浏览器中完成验证，通过后搜索自动继续"));
        QVERIFY(h.session.checkPageDeadline().isActive());

        // The person is still at it, or has wandered off to another site.
        QTest::qWait(2500);
        h.verifyHeld(1);
        h.source.pageAddress = QStringLiteral("https://www.example.com/");
        h.source.pageTitle = QStringLiteral("Example");
        h.source.pageText = QStringLiteral("13600000001\r\n");
        QTest::qWait(2500);
        h.verifyHeld(1);

        // Passed: the service sends the pane back to the search. The usual
        // pause, then that page is read as the first page of k1.
        h.options.pacingSeconds = 3;
        h.showResultPage(kPageWithMarker);
        QTRY_VERIFY(!h.session.isHeldForCheck());
        QCOMPARE(h.checksPassed, 1);
        QCOMPARE(h.status(), QStringLiteral("安全验证已通过，继续搜索..."));
        QVERIFY(h.timer().isActive());
        QCOMPARE(h.timer().interval(), 3000);
        QVERIFY(!h.session.checkPageDeadline().isActive());
        QCOMPARE(h.source.navigations.size(), 1);
        QVERIFY(h.listed.isEmpty());

        h.tick();
        QCOMPARE(h.listed, QList<QByteArray>{"13900000001"});
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k1"), 10));
        QCOMPARE(h.keywordNumbers.last(), 1);
        QVERIFY(h.timer().isActive());
        QVERIFY(h.errors.isEmpty());
    }

    void aCheckPageHoldsTheRunAsSoonAsItHasLoaded()
    {
        Harness h({"k1", "k2"});
        // Idle: a check page in the pane is nobody's business.
        h.showCheckPage();
        h.source.finishLoading();
        QVERIFY(!h.session.isHeldForCheck());

        h.start();
        h.showResultPage(kPageWithMarker);
        h.source.finishLoading();
        QVERIFY(!h.session.isHeldForCheck());
        QVERIFY(h.timer().isActive());

        // The request was answered with the check page: held before the
        // first page is due, and so before the person could leave the
        // check page unnoticed.
        h.showCheckPage();
        h.source.finishLoading();
        h.verifyHeld(1);
        QCOMPARE(h.status(), QStringLiteral("百度要求安全验证：请在右侧浏览器中完成验证，通过后搜索自动继续"));
        QCOMPARE(h.source.fetches, 0);

        // A page loading while held is looked at at once: back on the service.
        h.showResultPage(kPageWithMarker);
        h.source.finishLoading();
        QVERIFY(!h.session.isHeldForCheck());
        QVERIFY(h.timer().isActive());
        h.tick();
        QCOMPARE(h.listed, QList<QByteArray>{"13900000001"});
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k1"), 10));
    }

    void aReadUnderWayWhenTheCheckPageLoadsIsDropped_data()
    {
        QTest::addColumn<bool>("answeredWithTheCheck"); // else with the page before
        QTest::newRow("answered from the page before") << false;
        // The check page counted once: its wait is not begun again.
        QTest::newRow("answered with the check page") << true;
    }
    void aReadUnderWayWhenTheCheckPageLoadsIsDropped()
    {
        QFETCH(bool, answeredWithTheCheck);
        Harness h({"k1", "k2"});
        h.start();
        h.source.holdAnswers = true;
        h.tick();
        // The check loads while the tick's read is under way; that read,
        // answered late, is the check's to drop.
        h.showCheckPage();
        h.source.finishLoading();
        QVERIFY(h.session.isHeldForCheck());
        const PageView before{pageUrl(QStringLiteral("k1"), 0), QStringLiteral("k1_百度搜索"), kLastPage};
        h.source.held.takeFirst()(answeredWithTheCheck ? *h.source.page() : before);
        h.verifyHeld(1);
        QCOMPARE(h.checksShown, 1);
    }

    // The keyword as imported, blanks and all: the service's own address
    // for its search carries it trimmed, as the request did.
    void aKeywordWithBlanksIsReleasedByItsTrimmedSearch()
    {
        Harness h({"k1", " k2 "});
        h.start(1);
        h.showCheckPage();
        h.tick();
        h.verifyHeld(1);
        h.showResultPage(kLastPage, QStringLiteral("k2"));
        h.source.finishLoading();
        QVERIFY(!h.session.isHeldForCheck());
        QCOMPARE(h.checksPassed, 1);
    }

    void aCheckPageMetLaterInTheRunHoldsThatPage()
    {
        // The check comes on the second page of the second keyword; that
        // page, once passed, is read as the second page, not as the first.
        Harness h({"k1", "k2", "k3"});
        h.start(1);
        h.source.pageText = kPageWithMarker;
        h.tick();
        h.showCheckPage();
        h.tick();
        QVERIFY(h.session.isHeldForCheck());
        QCOMPARE(h.source.navigations.size(), 2);
        QCOMPARE(h.session.run().PageOffset, 20);
        h.showResultPage(kLastPage, QStringLiteral("k2"), 10);
        QTRY_VERIFY(h.timer().isActive());
        h.tick();
        QCOMPARE(h.listed, (QList<QByteArray>{"13900000001", "15800000002"}));
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k3"), 0));
    }

    void stopWhileHeldEndsTheRunAtTheHeldKeyword()
    {
        Harness h({"k1", "k2", "k3"});
        h.start(1);
        h.showCheckPage();
        h.tick();
        h.verifyHeld(1);
        h.session.stop();
        QVERIFY(!h.session.isHeldForCheck());
        QCOMPARE(h.finished, 1);
        QCOMPARE(h.savedPositions, QList<qint32>{2}); // k2, the second keyword: "process" 1
        QCOMPARE(h.session.proposedStartPosition(), 1);
        QCOMPARE(h.status(), QStringLiteral("搜索已经结束!"));
        QCOMPARE(h.busy, std::optional<bool>(false));
        QVERIFY(!h.timer().isActive());
        QVERIFY(!h.session.checkPageDeadline().isActive());

        // A page that comes back now starts nothing.
        h.showResultPage(kPageWithMarker, QStringLiteral("k2"));
        QTest::qWait(1500);
        QCOMPARE(h.source.navigations.size(), 1);
        QVERIFY(!h.timer().isActive());
        QCOMPARE(h.finished, 1);

        // A position set since (an import, say) is proposed instead.
        h.session.run().KeywordIndex = 0;
        QCOMPARE(h.session.proposedStartPosition(), 0);
        h.session.run().KeywordIndex = 3;
        QCOMPARE(h.session.proposedStartPosition(), 3);
    }

    // A run after a held one proposes where it ended itself.
    void aRunAfterAHeldOneProposesItsOwnNextKeyword()
    {
        Harness h({"k1", "k2", "k3"});
        h.start(1);
        h.showCheckPage();
        h.tick();
        h.session.stop();
        QCOMPARE(h.session.proposedStartPosition(), 1);
        h.start(1);
        h.source.pageTitle = QStringLiteral("k2_百度搜索");
        h.source.pageText = kPageWithMarker;
        h.session.stop();
        h.tick();
        QCOMPARE(h.finished, 2);
        QCOMPARE(h.listed, QList<QByteArray>{"13900000001"});
        QCOMPARE(h.session.proposedStartPosition(), 2);
    }

    void stopBeforeACheckPageIsReadEndsTheRun()
    {
        Harness h({"k1", "k2"});
        h.start();
        h.session.stop();
        h.showCheckPage();
        h.tick();
        QVERIFY(!h.session.isHeldForCheck());
        QCOMPARE(h.finished, 1);
        QCOMPARE(h.savedPositions, QList<qint32>{1});
        QVERIFY(h.listed.isEmpty());
        QCOMPARE(h.checksShown, 0);
        // Not held: the next keyword is proposed, as after any stop.
        QCOMPARE(h.session.proposedStartPosition(), 1);
    }

    void aCheckNotPassedInTimeEndsTheRunAtTheHeldKeyword()
    {
        Harness h({"k1", "k2", "k3"});
        h.session.setCheckPageWait(std::chrono::milliseconds(300));
        h.start(2);
        h.showCheckPage();
        h.tick();
        h.verifyHeld(1);
        QTRY_COMPARE(h.finished, 1);
        QCOMPARE(h.checkWaitsExpired, 1);
        QCOMPARE(h.savedPositions, QList<qint32>{3});
        QCOMPARE(h.session.proposedStartPosition(), 2);
        QVERIFY(!h.session.isHeldForCheck());
        QCOMPARE(h.busy, std::optional<bool>(false));
        QCOMPARE(h.source.navigations.size(), 1);
        QVERIFY(h.listed.isEmpty());
        QVERIFY(h.errors.isEmpty());
    }

    void aCheckPageIsHeldAgainWhenItComesBack()
    {
        Harness h({"k1"});
        h.start();
        h.showCheckPage();
        h.tick();
        h.showResultPage(kPageWithMarker);
        QTRY_VERIFY(h.timer().isActive());
        // Back to the check before the pause was over.
        h.showCheckPage();
        h.tick();
        h.verifyHeld(1);
        QCOMPARE(h.checksShown, 2);
    }

    // A look at the page made while one hold lasted, answered only once a
    // new run is held in its turn, does not end the new hold.
    void aLookOfAnEndedHoldIsNotTheNewHolds()
    {
        Harness h({"k1", "k2"});
        h.start();
        h.showCheckPage();
        h.tick();
        h.source.holdAnswers = true;
        QTRY_COMPARE(h.source.held.size(), 1); // the poll's look
        h.session.stop();
        h.start(1);
        h.source.finishLoading(); // the check again
        QVERIFY(h.session.isHeldForCheck());
        QCOMPARE(h.source.navigations.size(), 2);
        // The new hold's own search, even: the look was not made for it.
        h.source.held.takeFirst()(PageView{QStringLiteral("https://www.baidu.com/s?wd=k2&pn=0"),
                                           QStringLiteral("k2_百度搜索"), kPageWithMarker});
        QVERIFY(h.session.isHeldForCheck());
        QCOMPARE(h.checksPassed, 0);
    }

    // The tick comes while the pane does not yet show the page asked for:
    // it waits, and reads that page once its load has finished; the page
    // shown before is not read a second time.
    void aTickWaitsForThePageAskedFor_data()
    {
        QTest::addColumn<QList<QByteArray>>("keywords");
        QTest::addColumn<QString>("shownAtTick"); // empty: the first page's address stays
        QTest::addColumn<bool>("shownLoadRequested");
        QTest::newRow("a slow answer: the page before stays")
            << QList<QByteArray>{"k1", "k2"} << QString() << false;
        QTest::newRow("the same address asked for again")
            << QList<QByteArray>{"k1", "k1"} << QString() << false;
        QTest::newRow("a page the pane went to on its own")
            << QList<QByteArray>{"k1", "k2"} << QStringLiteral("http://www.baidu.com/more?from=k1") << false;
    }
    void aTickWaitsForThePageAskedFor()
    {
        QFETCH(QList<QByteArray>, keywords);
        QFETCH(QString, shownAtTick);
        QFETCH(bool, shownLoadRequested);
        Harness h(keywords);
        h.options.pacingSeconds = 1;
        h.start();
        h.source.pageText = QStringLiteral("13900000001\r\n");
        h.source.followNavigations = false; // the service is slow from here on
        h.tick();
        QCOMPARE(h.listed, QList<QByteArray>{"13900000001"});
        QCOMPARE(h.source.navigations.size(), 2);
        const QString asked = h.source.navigations.last();
        if (!shownAtTick.isEmpty()) {
            h.source.pageAddress = shownAtTick;
            h.source.finishLoading(shownLoadRequested);
        }

        h.tick();
        // Waiting: nothing listed or asked for, no pacing, the bound running.
        QCOMPARE(h.listed, QList<QByteArray>{"13900000001"});
        QCOMPARE(h.source.navigations.size(), 2);
        QVERIFY(!h.timer().isActive());
        QVERIFY(h.session.pageReadDeadline().isActive());
        QCOMPARE(h.finished, 0);

        // The page asked for arrives.
        h.source.pageAddress = asked;
        h.source.pageText = QStringLiteral("15800000002\r\n");
        h.source.finishLoading();
        QCOMPARE(h.listed, (QList<QByteArray>{"13900000001", "15800000002"}));
        QVERIFY(!h.session.pageReadDeadline().isActive());
        QCOMPARE(h.finished, 1);
        QVERIFY(h.errors.isEmpty());
    }

    void aPageReadWhileItsLoadEndsIsReadAgain()
    {
        // The read went to the page before; the page asked for loads before
        // the answer comes: that answer is the old page's and is dropped.
        Harness h({"k1", "k2"});
        h.start();
        h.source.followNavigations = false;
        h.source.pageAddress = QStringLiteral("http://www.baidu.com/elsewhere");
        h.source.holdAnswers = true;
        h.tick();
        QCOMPARE(h.source.fetches, 1);
        h.source.pageAddress = h.source.navigations.last();
        h.source.finishLoading();
        QCOMPARE(h.source.fetches, 2);
        h.source.held.takeFirst()(PageView{QStringLiteral("http://www.baidu.com/elsewhere"), QString(),
                                           QStringLiteral("13900000001\r\n")});
        QVERIFY(h.listed.isEmpty());
        h.source.held.takeFirst()(h.source.pageWith(QStringLiteral("15800000002\r\n")));
        QCOMPARE(h.listed, QList<QByteArray>{"15800000002"});
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k2"), 0));
        QVERIFY(h.timer().isActive());
    }

    void aPageThatNeverComesEndsTheRunAtTheReadBound()
    {
        Harness h({"k1", "k2"});
        h.session.setPageReadTimeout(std::chrono::milliseconds(30));
        h.start();
        h.source.followNavigations = false;
        h.source.pageAddress = QStringLiteral("http://www.baidu.com/before");
        h.source.pageText = kPageWithMarker;
        h.tick();
        QTRY_COMPARE(h.errors, QStringList{QStringLiteral("无法读取搜索结果页面：页面没有完整到达")});
        QVERIFY(!h.timer().isActive());
        QCOMPARE(h.busy, std::optional<bool>(true));

        // The page coming after all moves the halted run on no more.
        h.source.pageAddress = h.source.navigations.last();
        h.source.finishLoading();
        QVERIFY(h.listed.isEmpty());
        QCOMPARE(h.source.navigations.size(), 1);
        QVERIFY(!h.timer().isActive());
    }

    // From the check page the person reaches other pages of the service; only
    // the held search itself, at the held page, ends the hold. The way back
    // is the held request again.
    void onlyTheHeldSearchEndsTheHold()
    {
        const QString elsewhere = QStringLiteral(
            "搜索暂停中：已离开搜索页，请点“重新打开搜索页”");
        Harness h({"k0", "k1", "k2"});
        h.start(1);
        h.source.pageText = kPageWithMarker;
        h.tick();
        h.showCheckPage();
        h.source.finishLoading();
        QVERIFY(h.session.isHeldForCheck());
        const QString held = pageUrl(QStringLiteral("k1"), 10);

        struct Detour
        {
            QString address;
            QString title;
        };
        const Detour detours[] = {
            {QStringLiteral("https://www.baidu.com/"), QStringLiteral("百度一下，你就知道")},
            {QStringLiteral("https://www.baidu.com/s?wd=other&pn=10"), QStringLiteral("other_百度搜索")},
            {QStringLiteral("https://www.baidu.com/s?wd=k1&pn=0"), QStringLiteral("k1_百度搜索")},
            {QStringLiteral("https://www.baidu.com/s?wd=k10&pn=10"), QStringLiteral("k10_百度搜索")},
        };
        for (const Detour &d : detours) {
            h.source.pageAddress = d.address;
            h.source.pageTitle = d.title;
            h.source.pageText = QStringLiteral("13600000001\r\n下一页>\r\n");
            h.source.finishLoading(false);
            QVERIFY2(h.session.isHeldForCheck(), qPrintable(d.address));
            QCOMPARE(h.status(), elsewhere);
        }
        QTest::qWait(1500); // a poll or two
        QVERIFY(h.session.isHeldForCheck());
        QVERIFY(!h.timer().isActive());
        QCOMPARE(h.source.navigations.size(), 2);
        QCOMPARE(h.listed, QList<QByteArray>{"13900000001"});
        QCOMPARE(h.checksPassed, 0);

        // The way back: the held request again; the service answers with the
        // check once more.
        h.session.reopenHeldPage();
        QCOMPARE(h.source.navigations.size(), 3);
        QCOMPARE(h.source.navigations.last(), held);
        h.showCheckPage();
        h.source.finishLoading();
        QVERIFY(h.session.isHeldForCheck());
        QCOMPARE(h.status(), QStringLiteral("百度要求安全验证：请在右侧浏览器中完成验证，通过后搜索自动继续"));

        // Passed: the service sends the pane back to the held request.
        h.source.pageAddress = held;
        h.source.pageTitle = QStringLiteral("k1_百度搜索");
        h.source.pageText = QStringLiteral("15800000002\r\n");
        h.source.finishLoading();
        QVERIFY(!h.session.isHeldForCheck());
        QCOMPARE(h.checksPassed, 1);
        h.tick();
        QCOMPARE(h.listed, (QList<QByteArray>{"13900000001", "15800000002"}));
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k2"), 0));
        QVERIFY(h.errors.isEmpty());
    }

    void theWayBackIsOnlyTakenWhileHeld()
    {
        Harness h({"k1"});
        h.session.reopenHeldPage();
        h.start();
        h.session.reopenHeldPage();
        QCOMPARE(h.source.navigations, QList<QString>{pageUrl(QStringLiteral("k1"), 0)});
    }

    // After a run that ended held, the next Search proposes the held keyword,
    // wherever in the list it is.
    void aHeldRunProposesTheHeldKeyword_data()
    {
        QTest::addColumn<qint32>("heldPosition");
        QTest::addColumn<int>("pagesBefore"); // pages of the held keyword read before the check
        QTest::addColumn<bool>("expires");    // the wait ends it, else Stop
        QTest::newRow("first keyword, stopped") << 0 << 0 << false;
        QTest::newRow("third keyword, stopped") << 2 << 0 << false;
        QTest::newRow("third keyword's second page, stopped") << 2 << 1 << false;
        QTest::newRow("last keyword, wait over") << 3 << 0 << true;
    }
    void aHeldRunProposesTheHeldKeyword()
    {
        QFETCH(qint32, heldPosition);
        QFETCH(int, pagesBefore);
        QFETCH(bool, expires);
        Harness h({"k1", "k2", "k3", "k4"});
        h.session.setCheckPageWait(std::chrono::milliseconds(expires ? 50 : 60000));
        h.start(heldPosition);
        h.source.pageText = kPageWithMarker;
        for (int i = 0; i < pagesBefore; ++i)
            h.tick();
        h.showCheckPage();
        h.tick();
        QVERIFY(h.session.isHeldForCheck());
        if (!expires)
            h.session.stop();
        QTRY_COMPARE(h.finished, 1);
        QCOMPARE(h.savedPositions, QList<qint32>{heldPosition + 1});
        QCOMPARE(h.session.proposedStartPosition(), heldPosition);
    }

    void searchWhileHeldEndsTheHold()
    {
        Harness h({"k1", "k2"});
        h.start();
        h.showCheckPage();
        h.tick();
        QVERIFY(h.session.isHeldForCheck());
        h.start(1);
        QVERIFY(!h.session.isHeldForCheck());
        QVERIFY(!h.session.checkPageDeadline().isActive());
        QCOMPARE(h.source.navigations.last(), pageUrl(QStringLiteral("k2"), 0));
        QVERIFY(h.timer().isActive());
        // The new run's page is read as its own, not looked at for the hold.
        h.source.pageTitle = QStringLiteral("k2_百度搜索");
        h.source.pageText = kLastPage;
        h.tick();
        QCOMPARE(h.listed, QList<QByteArray>{"15800000002"});
        QCOMPARE(h.checksPassed, 0);
        QCOMPARE(h.finished, 1);
    }

    void pacingIsHeldToTheBoxRangeAtTheTick_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("ticksToAutosave"); // the tick that passes 600 pacing seconds
        QTest::newRow("in range") << 7 << 7000 << 86;
        QTest::newRow("zero") << 0 << 1000 << 600;
        QTest::newRow("negative") << -3 << 1000 << 600;
        QTest::newRow("too large") << 5000 << 1000000 << 1;
    }
    void pacingIsHeldToTheBoxRangeAtTheTick()
    {
        QFETCH(int, seconds);
        QFETCH(int, intervalMs);
        QFETCH(int, ticksToAutosave);
        Harness h({"k1"});
        h.options.autosave = true;
        h.options.pageLimit = 1000; // the keyword outlasts the ticks
        h.start();
        h.source.pageText = kPageWithMarker;
        h.options.pacingSeconds = seconds;
        h.tick();
        QCOMPARE(h.timer().interval(), intervalMs);
        QVERIFY(h.timer().isActive());
        // The seconds autosave counts are the held ones too.
        for (int i = 2; i < ticksToAutosave; ++i)
            h.tick();
        if (ticksToAutosave > 1) {
            QVERIFY(h.savedPositions.isEmpty());
            h.tick();
        }
        QCOMPARE(h.savedPositions, QList<qint32>{1});
        QCOMPARE(h.finished, 0);
    }

    // The progress as the run moves it: each request and each page read
    // tells, the keyword's pages known once its last page is read, and at
    // the end what the run did.
    void theProgressFollowsTheRunPageByPage()
    {
        Harness h({"k1", "k2", "k3"});
        int told = 0;
        QObject::connect(&h.session, &SearchSession::progressChanged, &h.session, [&] { ++told; });
        const RunProgress &p = h.session.progress();
        h.start(1); // resumed at the second keyword
        QCOMPARE(p.state(), RunProgress::State::Running);
        QCOMPARE(p.positionText(), QStringLiteral("关键字 2/3，第 1/76 页"));
        QCOMPARE(p.secondsLeft(), std::optional<qint64>(2 * 76 * 5 + 5));
        QCOMPARE(told, 1);

        h.source.pageText = kPageWithMarker;
        h.tick();
        QCOMPARE(p.positionText(), QStringLiteral("关键字 2/3，第 2/76 页"));
        QCOMPARE(p.foundCount(), 1);
        QCOMPARE(told, 3); // the page read, the next one asked for

        // 速度 and 页数 as the boxes stand at the page.
        h.options.pacingSeconds = 60;
        h.options.pageLimit = 3;
        h.source.pageText = kLastPage;
        h.tick();
        QCOMPARE(p.positionText(), QStringLiteral("关键字 3/3，第 1/3 页"));
        QCOMPARE(p.secondsLeft(), std::optional<qint64>(3 * 60));
        QCOMPARE(p.pagesRead(), 2);

        h.source.pageText = QStringLiteral("13700000007\r\n");
        h.tick();
        QCOMPARE(h.finished, 1);
        QCOMPARE(p.state(), RunProgress::State::Finished);
        QCOMPARE(p.positionText(), QStringLiteral("关键字 3/3，第 1/1 页"));
        QCOMPARE(p.keywordsRead(), 2);
        QCOMPARE(p.pagesRead(), 3);
        QCOMPARE(p.foundCount(), 3);
        QVERIFY(p.trayLine().isEmpty());
        QVERIFY2(p.summaryText().startsWith(QStringLiteral("共搜索 2 个关键字、3 页，找到 3 个号码，用时")),
                 qPrintable(p.summaryText()));
    }

    // A resumed run counts its share done from where it began, up to the
    // last keyword of the list.
    void aResumedRunBeginsWithNothingDone_data()
    {
        QTest::addColumn<qint32>("position");
        QTest::newRow("keyword 1 of 3") << 0;
        QTest::newRow("keyword 2 of 3") << 1;
        QTest::newRow("keyword 3 of 3") << 2;
    }
    void aResumedRunBeginsWithNothingDone()
    {
        QFETCH(qint32, position);
        Harness h({"k1", "k2", "k3"});
        const RunProgress &p = h.session.progress();
        h.start(position);
        QCOMPARE(p.fractionDone(), 0.0);
        // Its first keyword read: that keyword's share of the run.
        h.source.pageText = kLastPage;
        h.tick();
        QCOMPARE(p.fractionDone(), 1.0 / (3 - position));
    }

    void theProgressWaitsWhileHeldAndStopEndsIt()
    {
        Harness h({"k1", "k2"});
        const RunProgress &p = h.session.progress();
        h.start();
        h.showCheckPage();
        h.tick();
        h.verifyHeld(1);
        QCOMPARE(p.state(), RunProgress::State::Held);
        QCOMPARE(p.secondsLeft(), std::nullopt);
        QCOMPARE(p.trayLine(), QStringLiteral("等待安全验证 1/2 · 手机 0"));
        QCOMPARE(p.pagesRead(), 0); // the check page is no result page

        h.showResultPage(kPageWithMarker);
        QTRY_VERIFY(!h.session.isHeldForCheck());
        QCOMPARE(p.state(), RunProgress::State::Running);
        QVERIFY(p.secondsLeft().has_value());

        h.tick();
        QCOMPARE(p.pagesRead(), 1);
        h.session.stop();
        QCOMPARE(p.state(), RunProgress::State::Stopping);
        QCOMPARE(p.secondsLeft(), std::nullopt);
        QCOMPARE(p.trayLine(), QStringLiteral("正在终止 1/2 · 手机 1"));
        h.tick();
        QCOMPARE(p.state(), RunProgress::State::Finished);
        QCOMPARE(p.pagesRead(), 2);
    }

    // A step that fails leaves the run standing: its progress says so (and
    // shows no time left) until 终止, which ends it without a sum.
    void aFailedStepHaltsTheProgressUntilStop_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("page without a document") << QStringLiteral("page");
        QTest::newRow("autosave refused") << QStringLiteral("autosave");
        QTest::newRow("save at the end refused") << QStringLiteral("end");
        QTest::newRow("save refused as 终止 ends a held run") << QStringLiteral("held");
    }
    void aFailedStepHaltsTheProgressUntilStop()
    {
        QFETCH(QString, failure);
        Harness h({"k1"});
        h.refuseSaves = failure != u"page";
        h.options.autosave = failure == u"autosave";
        h.options.pacingSeconds = failure == u"autosave" ? 1000 : 5;
        h.source.pageText = failure == u"page" ? std::optional<QString>() : kLastPage;
        if (failure == u"held")
            h.showCheckPage();
        int told = 0;
        QObject::connect(&h.session, &SearchSession::progressChanged, &h.session, [&] { ++told; });
        h.start();
        const int before = told;
        h.tick();
        if (failure == u"held") {
            QVERIFY(h.session.isHeldForCheck());
            try {
                h.session.stop();
            } catch (const HarveloError &e) {
                h.errors << e.message();
            }
        }
        QCOMPARE(h.errors.size(), 1);
        QCOMPARE(h.session.progress().state(), RunProgress::State::Halted);
        QCOMPARE(h.session.progress().secondsLeft(), std::nullopt);
        QVERIFY(!h.session.progress().trayLine().isEmpty());
        // Told once the failure has left the tick.
        QTRY_VERIFY(told > before);
        h.session.stop();
        QCOMPARE(h.session.progress().state(), RunProgress::State::Idle);
        QVERIFY(h.session.progress().trayLine().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSearchSession)
#include "tst_searchsession.moc"
