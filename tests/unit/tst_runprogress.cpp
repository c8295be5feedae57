// A run's progress figures and texts, fed step by step as the session feeds
// them: the keyword and page in hand, the time left at the present pace, the
// last page of a keyword, a resumed run, the check page's hold, a stop, a
// halt and the sum at the end.
#include "base/AnsiText.h"
#include "search/RunProgress.h"

#include <QTest>

namespace {

// Steps, separated by ";": "start I N" (0-based start index, keyword count;
// the first page after 10 s), "pace S L" (seconds a page, page limit), "ask K P"
// (page P of keyword K asked for), "read F" / "read F last" (read, F found so
// far), "hold", "release", "stop", "halt", "finish MS".
RunProgress play(const QString &steps)
{
    // Every script starts from a default-constructed object, so an empty script hands back the
    // untouched state that the "no run yet" row checks.
    RunProgress p;
    // Steps run strictly left to right, which lets a row test the same calls in another order.
    // Besides the verbs listed above, "exclude N" is understood and reports N numbers left out
    // with the exclusion switched on.
    for (const QString &step : steps.split(u';', Qt::SkipEmptyParts)) {
        // Skipping empty parts drops the blank after each ";", so the verb is at index 0. A step
        // made only of blanks would leave w[0] with nothing to index, so every step needs a verb.
        const QStringList w = step.split(u' ', Qt::SkipEmptyParts);
        // A missing or non-numeric argument becomes 0 without complaint; only an unknown verb
        // aborts the test. A mistyped number therefore shows up as wrong figures, not as a script
        // error.
        const auto n = [&](int i) { return w.value(i).toInt(); };
        if (w[0] == u"start")
            p.start(n(1), n(2), 10);
        else if (w[0] == u"pace")
            p.setPace(n(1), n(2));
        else if (w[0] == u"ask")
            p.pageRequested(n(1), n(2));
        else if (w[0] == u"read")
            p.pageRead(n(1), w.value(2) == u"last");
        else if (w[0] == u"exclude")
            p.setExcluded(n(1), true);
        else if (w[0] == u"hold")
            p.hold();
        else if (w[0] == u"release")
            p.release();
        else if (w[0] == u"stop")
            p.stop();
        else if (w[0] == u"halt")
            p.halt();
        else if (w[0] == u"finish")
            p.finish(std::chrono::milliseconds(w.value(1).toLongLong()));
        else
            qFatal("unknown step %s", qPrintable(step));
    }
    return p;
}

// Three keywords at 5 s a page and at most 76 pages, with page 1 of keyword 1 asked for and
// nothing read yet. Rows append further steps, so what they add must begin with ";".
const QString kRunning = QStringLiteral("pace 5 76; start 0 3; ask 1 1");

} // namespace

// Each test slot is fed by the slot of the same name ending in _data, and Qt Test calls it once
// per row. The two script-driven tests build a new RunProgress for each row, so rows don't depend
// on one another.
class TestRunProgress : public QObject
{
    Q_OBJECT

private slots:
    // The rows sit on either side of the points where the unit changes. The text rounds to the
    // nearest minute from one minute up and to the nearest hour from one day up, and leaves out a
    // smaller unit that is zero.
    void approximateDurationReadsAsSaid_data()
    {
        // Column types must match both the streamed values and the QFETCH types, hence the
        // qint64(...) around plain int literals.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing left still says a second") << qint64(0) << QStringLiteral("约 1 秒");
        QTest::newRow("seconds") << qint64(45) << QStringLiteral("约 45 秒");
        QTest::newRow("one minute") << qint64(60) << QStringLiteral("约 1 分");
        QTest::newRow("half a minute rounds up") << qint64(90) << QStringLiteral("约 2 分");
        QTest::newRow("just under the hour") << qint64(59 * 60 + 29) << QStringLiteral("约 59 分");
        // 3570 s is 59.5 minutes, which rounds to 60 and must then carry into the hour instead of
        // reading as 60 minutes. One second less, in the row before, stays at 59.
        QTest::newRow("rounds up to the whole hour") << qint64(59 * 60 + 30) << QStringLiteral("约 1 小时");
        QTest::newRow("hours and minutes") << qint64(2 * 3600 + 10 * 60) << QStringLiteral("约 2 小时 10 分");
        QTest::newRow("just under a day") << qint64(23 * 3600 + 59 * 60) << QStringLiteral("约 23 小时 59 分");
        QTest::newRow("a day, no hours") << qint64(24 * 3600) << QStringLiteral("约 1 天");
        QTest::newRow("days and hours") << qint64(3 * 86400 + 4 * 3600 + 20 * 60) << QStringLiteral("约 3 天 4 小时");
        QTest::newRow("days: half an hour rounds up") << qint64(3 * 86400 + 4 * 3600 + 30 * 60) << QStringLiteral("约 3 天 5 小时");
        // The cast comes first so that the whole product is computed in 64 bits. It is
        // 163208757172000 s, or 1888990245 days and 4000 s over, and those 4000 s round to one
        // hour.
        QTest::newRow("the longest run: every keyword, every page, the slowest pace")
            << qint64(2147483647) * 76 * 1000 << QStringLiteral("约 1888990245 天 1 小时");
    }
    void approximateDurationReadsAsSaid()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(approximateDuration(seconds), text);
    }

    // Time already taken is rounded to the nearest second first, and below one second it gets its
    // own wording. Above that, at most two units are shown.
    void durationTakenReadsAsSaid_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << QStringLiteral("不到 1 秒");
        QTest::newRow("under half a second") << qint64(499) << QStringLiteral("不到 1 秒");
        QTest::newRow("half a second is one") << qint64(500) << QStringLiteral("1 秒");
        QTest::newRow("seconds") << qint64(15000) << QStringLiteral("15 秒");
        QTest::newRow("minutes and seconds") << qint64(125000) << QStringLiteral("2 分 5 秒");
        QTest::newRow("whole minutes") << qint64(120000) << QStringLiteral("2 分");
        QTest::newRow("an hour is one hour, not 60 minutes") << qint64(3600000) << QStringLiteral("1 小时");
        // 1 h 2 min 59 s stays at 2 minutes: the smaller unit is cut off, not rounded. This
        // differs from approximateDuration, which rounds to the unit it shows.
        QTest::newRow("hours and minutes, seconds left out") << qint64((3600 + 120 + 59) * 1000) << QStringLiteral("1 小时 2 分");
        // The 59 minutes are dropped as well, giving 4 hours where the estimate of time left would
        // say 5.
        QTest::newRow("days and hours") << qint64((3 * 86400 + 4 * 3600 + 59 * 60) * 1000) << QStringLiteral("3 天 4 小时");
    }
    void durationTakenReadsAsSaid()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(durationText(std::chrono::milliseconds(ms)), text);
    }

    // After each script: the state, the position, the seconds left (-1:
    // none), the bar's text, the share done (per mille) and the tray's line.
    void figuresAfterTheSteps_data()
    {
        // The values of each row are streamed in this column order, and the QFETCH names in the
        // test must match these names.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("position");
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<QString>("stateText");
        QTest::addColumn<int>("permille");
        QTest::addColumn<QString>("trayLine");
        using S = RunProgress::State;

        // Before any start the page limit already reads 76, while the keyword and page numbers are
        // 0 and there is neither a state text nor a tray line.
        QTest::newRow("no run yet") << QString() << int(S::Idle) << QStringLiteral("关键字 0/0，第 0/76 页") << qint64(-1)
                                    << QString() << 0 << QString();
        // 76 pages of each of 3 keywords at 5 s, the first after 10 s.
        QTest::newRow("the first page waits ten seconds")
            << kRunning << int(S::Running) << QStringLiteral("关键字 1/3，第 1/76 页") << qint64(3 * 76 * 5 + 5)
            << QStringLiteral("剩余约 19 分") << 0 << QStringLiteral("搜索中 1/3 · 手机 0");
        // One page of 3 * 76 = 228 is done, 4.39 per mille, so 4. The 227 pages left take 1135 s,
        // which is 18.9 minutes and reads as 19. The extra wait for the first page is gone once a
        // page has been read.
        QTest::newRow("a page read, the next asked for")
            << kRunning + QStringLiteral("; read 4; ask 1 2") << int(S::Running) << QStringLiteral("关键字 1/3，第 2/76 页")
            << qint64((75 + 2 * 76) * 5) << QStringLiteral("剩余约 19 分") << 4 << QStringLiteral("搜索中 1/3 · 手机 4");
        // Once the last page is known, the keyword counts as a full third of the run although only
        // 3 of a possible 76 pages were read. The time left then covers just the other two
        // keywords: 760 s, or 12.7 minutes.
        QTest::newRow("the last page known: the keyword has as many pages as were read")
            << kRunning + QStringLiteral("; read 4; ask 1 2; read 9; ask 1 3; read 12 last") << int(S::Running)
            << QStringLiteral("关键字 1/3，第 3/3 页") << qint64(2 * 76 * 5) << QStringLiteral("剩余约 13 分") << 333
            << QStringLiteral("搜索中 1/3 · 手机 12");
        // The page total learned for keyword 1 must not carry over: keyword 2 starts at 76 again.
        // The number found belongs to the whole run and stays at 9.
        QTest::newRow("the next keyword begins at its first page again")
            << kRunning + QStringLiteral("; read 4; ask 1 2; read 9 last; ask 2 1") << int(S::Running)
            << QStringLiteral("关键字 2/3，第 1/76 页") << qint64(2 * 76 * 5) << QStringLiteral("剩余约 13 分") << 333
            << QStringLiteral("搜索中 2/3 · 手机 9");
        // Starting at index 2 of 3 makes this a run of one keyword, so finishing it is 1000 per
        // mille. Zero seconds left has its own text and does not go through the "about 1 second"
        // wording.
        QTest::newRow("the last keyword's last page read: nothing left")
            << QStringLiteral("pace 5 76; start 2 3; ask 3 1; read 1 last") << int(S::Running)
            << QStringLiteral("关键字 3/3，第 1/1 页") << qint64(0) << QStringLiteral("即将完成") << 1000
            << QStringLiteral("搜索中 3/3 · 手机 1");
        QTest::newRow("page limit reached counts as the last page")
            << QStringLiteral("pace 5 2; start 0 2; ask 1 1; read 0; ask 1 2; read 0 last") << int(S::Running)
            << QStringLiteral("关键字 1/2，第 2/2 页") << qint64(2 * 5) << QStringLiteral("剩余约 10 秒") << 500
            << QStringLiteral("搜索中 1/2 · 手机 0");
        // Resumed at the 101st keyword: the 100 before are not this run's.
        QTest::newRow("resumed from a saved keyword position")
            << QStringLiteral("pace 5 76; start 100 300; ask 101 1") << int(S::Running)
            << QStringLiteral("关键字 101/300，第 1/76 页") << qint64(200 * 76 * 5 + 5) << QStringLiteral("剩余约 21 小时 7 分")
            << 0 << QStringLiteral("搜索中 101/300 · 手机 0");
        // The run covers 200 keywords, 101 to 300. With 201 read, 101 of them are done, hence 505
        // per mille. The 99 left take 37620 s, which is 627 minutes.
        QTest::newRow("resumed run half done")
            << QStringLiteral("pace 5 76; start 100 300; ask 201 1; read 7 last") << int(S::Running)
            << QStringLiteral("关键字 201/300，第 1/1 页") << qint64(99 * 76 * 5) << QStringLiteral("剩余约 10 小时 27 分")
            << 505 << QStringLiteral("搜索中 201/300 · 手机 7");
        // The new pace applies to all 227 pages still due, with nothing recalculated for those
        // already read: 13620 s is 227 minutes.
        QTest::newRow("the pace changed during the run counts from then on")
            << kRunning + QStringLiteral("; read 0; ask 1 2; pace 60 76") << int(S::Running)
            << QStringLiteral("关键字 1/3，第 2/76 页") << qint64((75 + 2 * 76) * 60) << QStringLiteral("剩余约 3 小时 47 分") << 4
            << QStringLiteral("搜索中 1/3 · 手机 0");
        // The total for the keyword in hand can't fall below the page already asked for, so it
        // becomes 3, while the two later keywords count one page each. That leaves 1 + 2 pages,
        // and the share done is two thirds of one third, 222 per mille.
        QTest::newRow("page limit lowered below the page in hand")
            << kRunning + QStringLiteral("; read 0; ask 1 2; read 0; ask 1 3; pace 5 1") << int(S::Running)
            << QStringLiteral("关键字 1/3，第 3/3 页") << qint64((1 + 2) * 5) << QStringLiteral("剩余约 15 秒") << 222
            << QStringLiteral("搜索中 1/3 · 手机 0");
        // The surcharge for the first page is the ten seconds less one ordinary pause, here 10 - 7
        // = 3. It gives 143 s, which rounds to 2 minutes.
        QTest::newRow("a pace set before the start is kept")
            << QStringLiteral("pace 7 10; start 0 2; ask 1 1") << int(S::Running) << QStringLiteral("关键字 1/2，第 1/10 页")
            << qint64(2 * 10 * 7 + 3) << QStringLiteral("剩余约 2 分") << 0 << QStringLiteral("搜索中 1/2 · 手机 0");
        QTest::newRow("a start before the first keyword starts at it")
            << QStringLiteral("start -1 3") << int(S::Running) << QStringLiteral("关键字 0/3，第 0/76 页") << qint64(3 * 76 * 5 + 5)
            << QStringLiteral("剩余约 19 分") << 0 << QStringLiteral("搜索中 0/3 · 手机 0");
        QTest::newRow("a page limit of 0 reads one page")
            << QStringLiteral("pace 5 0; start 0 2; ask 1 1") << int(S::Running) << QStringLiteral("关键字 1/2，第 1/1 页")
            << qint64(2 * 5 + 5) << QStringLiteral("剩余约 15 秒") << 0 << QStringLiteral("搜索中 1/2 · 手机 0");
        // Asking for page 1 takes back the keyword's finished share and its known page total, but
        // the 6 numbers found remain. No surcharge returns, since the run has already read a page.
        QTest::newRow("page 1 asked again begins the keyword again")
            << kRunning + QStringLiteral("; read 4; ask 1 2; read 6 last; ask 1 1") << int(S::Running)
            << QStringLiteral("关键字 1/3，第 1/76 页") << qint64(3 * 76 * 5) << QStringLiteral("剩余约 19 分") << 0
            << QStringLiteral("搜索中 1/3 · 手机 6");
        QTest::newRow("resumed at the last keyword, nothing read yet")
            << QStringLiteral("pace 5 76; start 2 3; ask 3 1") << int(S::Running) << QStringLiteral("关键字 3/3，第 1/76 页")
            << qint64(76 * 5 + 5) << QStringLiteral("剩余约 6 分") << 0 << QStringLiteral("搜索中 3/3 · 手机 0");
        // With no keywords the share done must come out as 0, not as a division by zero, and the
        // first-page surcharge must not appear as time left.
        QTest::newRow("an empty run has nothing left")
            << QStringLiteral("start 0 0") << int(S::Running) << QStringLiteral("关键字 0/0，第 0/76 页") << qint64(0)
            << QStringLiteral("即将完成") << 0 << QStringLiteral("搜索中 0/0 · 手机 0");
        QTest::newRow("held on the check page: waiting, no time left")
            << kRunning + QStringLiteral("; read 3; ask 1 2; hold") << int(S::Held) << QStringLiteral("关键字 1/3，第 2/76 页")
            << qint64(-1) << QStringLiteral("等待安全验证") << 4 << QStringLiteral("等待安全验证 1/3 · 手机 3");
        QTest::newRow("the check passed: the pace counts again")
            << kRunning + QStringLiteral("; read 3; ask 1 2; hold; release") << int(S::Running)
            << QStringLiteral("关键字 1/3，第 2/76 页") << qint64((75 + 2 * 76) * 5) << QStringLiteral("剩余约 19 分") << 4
            << QStringLiteral("搜索中 1/3 · 手机 3");
        // Nothing has been read yet, so the 5 s surcharge has to survive the hold.
        QTest::newRow("held before the first page: the pace and the ten seconds come back")
            << kRunning + QStringLiteral("; hold; release") << int(S::Running) << QStringLiteral("关键字 1/3，第 1/76 页")
            << qint64(3 * 76 * 5 + 5) << QStringLiteral("剩余约 19 分") << 0 << QStringLiteral("搜索中 1/3 · 手机 0");
        QTest::newRow("stopping: the page in hand still due, no time left")
            << kRunning + QStringLiteral("; read 3; ask 1 2; stop") << int(S::Stopping) << QStringLiteral("关键字 1/3，第 2/76 页")
            << qint64(-1) << QStringLiteral("正在终止") << 4 << QStringLiteral("正在终止 1/3 · 手机 3");
        // The hold takes precedence over the stop in both the state and the texts.
        QTest::newRow("held while stopping")
            << kRunning + QStringLiteral("; read 3; ask 1 2; stop; hold") << int(S::Held) << QStringLiteral("关键字 1/3，第 2/76 页")
            << qint64(-1) << QStringLiteral("等待安全验证") << 4 << QStringLiteral("等待安全验证 1/3 · 手机 3");
        QTest::newRow("halted by a failure") << kRunning + QStringLiteral("; halt") << int(S::Halted)
                                             << QStringLiteral("关键字 1/3，第 1/76 页") << qint64(-1) << QStringLiteral("搜索中断")
                                             << 0 << QStringLiteral("搜索中断 1/3 · 手机 0");
        // Stop moves a halted run straight to Idle, not to Stopping, because no page is due any
        // more. The position stays readable, but the state text and tray line are cleared.
        QTest::newRow("a halted run stopped is no run") << kRunning + QStringLiteral("; halt; stop") << int(S::Idle)
                                                        << QStringLiteral("关键字 1/3，第 1/76 页") << qint64(-1) << QString()
                                                        << 0 << QString();
        QTest::newRow("stop before any run changes nothing")
            << QStringLiteral("stop") << int(S::Idle) << QStringLiteral("关键字 0/0，第 0/76 页") << qint64(-1) << QString() << 0
            << QString();
        // The position and the share done stay as the run left them, so a run ended early shows
        // 333 and is not pushed up to 1000.
        QTest::newRow("finished: the tray has no run to tell")
            << kRunning + QStringLiteral("; read 3 last; finish 12000") << int(S::Finished)
            << QStringLiteral("关键字 1/3，第 1/1 页") << qint64(-1) << QStringLiteral("搜索已经结束") << 333 << QString();
        // The new start has to clear the hold, the numbers found and the pages read, while the
        // pace and page limit stay: 2 * 76 * 5 + 5 = 765 s, or 12.75 minutes.
        QTest::newRow("a new run starts afresh")
            << kRunning + QStringLiteral("; read 3; ask 1 2; hold; finish 1000; start 0 2; ask 1 1") << int(S::Running)
            << QStringLiteral("关键字 1/2，第 1/76 页") << qint64(2 * 76 * 5 + 5) << QStringLiteral("剩余约 13 分") << 0
            << QStringLiteral("搜索中 1/2 · 手机 0");
        // The largest 32-bit counts check for overflow and for the length of the tray line: at two
        // bytes for each Chinese character and the dot it takes 53 bytes. The share is 1000 after
        // a single "read", so it follows from the position, not from a count of pages read.
        QTest::newRow("the largest figures")
            << QStringLiteral("pace 1000 76; start 0 2147483647; ask 2147483647 76; read 2147483647; hold") << int(S::Held)
            << QStringLiteral("关键字 2147483647/2147483647，第 76/76 页") << qint64(-1) << QStringLiteral("等待安全验证") << 1000
            << QStringLiteral("等待安全验证 2147483647/2147483647 · 手机 2147483647");
    }
    void figuresAfterTheSteps()
    {
        QFETCH(QString, steps);
        QFETCH(int, state);
        QFETCH(QString, position);
        QFETCH(qint64, secondsLeft);
        QFETCH(QString, stateText);
        QFETCH(int, permille);
        QFETCH(QString, trayLine);
        const RunProgress p = play(steps);
        QCOMPARE(int(p.state()), state);
        QCOMPARE(p.positionText(), position);
        // A missing value becomes -1, which can't be mistaken for a real count; 0 has a meaning of
        // its own, "nearly done".
        QCOMPARE(p.secondsLeft().value_or(-1), secondsLeft);
        QCOMPARE(p.stateText(), stateText);
        // Whole per mille avoids comparing floating-point fractions such as 1/228 exactly.
        QCOMPARE(qRound(p.fractionDone() * 1000), permille);
        QCOMPARE(p.trayLine(), trayLine);
        // The tray takes 63 bytes at most, and would cut the line there.
        QVERIFY2(Ansi::fromUnicode(p.trayLine()).size() <= 63, qPrintable(p.trayLine()));
        // Without a pace the tooltip says the time left is not known, and
        // first why.
        if (p.state() == RunProgress::State::Held || p.state() == RunProgress::State::Stopping) {
            QVERIFY2(p.detailText().endsWith(QStringLiteral("剩余时间 —")), qPrintable(p.detailText()));
            QVERIFY2(p.detailText().startsWith(stateText + QStringLiteral(" · ")), qPrintable(p.detailText()));
        }
        // Held, stopping and halted runs all still count as active; only Idle and Finished do not.
        QCOMPARE(p.isActive(), state != int(RunProgress::State::Idle) && state != int(RunProgress::State::Finished));
    }

    void theSumSaysWhatTheRunDid_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("sum");
        // "read" gives a running total, so the sum reports 8 numbers and not 4 + 6 + 8. The 15200
        // ms round to 15 s.
        QTest::newRow("pages of two keywords")
            << kRunning + QStringLiteral("; read 4; ask 1 2; read 6 last; ask 2 1; read 8 last; finish 15200")
            << QStringLiteral("共搜索 2 个关键字、3 页，找到 8 个号码，用时 15 秒");
        // A check page is no page read; the page read after it is.
        QTest::newRow("a check page between")
            << kRunning + QStringLiteral("; hold; release; read 2 last; finish 125000")
            << QStringLiteral("共搜索 1 个关键字、1 页，找到 2 个号码，用时 2 分 5 秒");
        QTest::newRow("over in less than a second")
            << kRunning + QStringLiteral("; read 0 last; finish 300") << QStringLiteral("共搜索 1 个关键字、1 页，找到 0 个号码，用时不到 1 秒");
        // A later excluded count replaces the earlier one: 0 and then 3 gives 3.
        QTest::newRow("an exclusion list that left numbers out")
            << kRunning + QStringLiteral("; exclude 0; read 4; exclude 3; ask 1 2; read 6 last; finish 15200")
            << QStringLiteral("共搜索 1 个关键字、2 页，找到 6 个号码，已排除 3 个，用时 15 秒");
        // A count of 0 is still mentioned when a list was in use, which sets it apart from a run
        // without a list, where the clause is missing.
        QTest::newRow("an exclusion list that left nothing out")
            << kRunning + QStringLiteral("; exclude 0; read 2 last; finish 3000")
            << QStringLiteral("共搜索 1 个关键字、1 页，找到 2 个号码，已排除 0 个，用时 3 秒");
        // A new start has to forget both the excluded count and the fact that a list was in use,
        // as well as the earlier run's 2 numbers.
        QTest::newRow("the next run without the list")
            << kRunning + QStringLiteral("; exclude 5; read 2 last; finish 3000; start 0 3; ask 1 1; read 1 last; finish 2000")
            << QStringLiteral("共搜索 1 个关键字、1 页，找到 1 个号码，用时 2 秒");
        // A page that was asked for but never read counts neither as a page nor as a keyword.
        QTest::newRow("held from the first page to the end")
            << kRunning + QStringLiteral("; hold; finish 600000") << QStringLiteral("共搜索 0 个关键字、0 页，找到 0 个号码，用时 10 分");
    }
    void theSumSaysWhatTheRunDid()
    {
        QFETCH(QString, steps);
        QFETCH(QString, sum);
        const RunProgress p = play(steps);
        QCOMPARE(p.summaryText(), sum);
        // After finish the detail text is the sum itself, so every script in this table has to end
        // with "finish".
        QCOMPARE(p.detailText(), sum);
    }
};

// The guiless main sets up a QCoreApplication, so the test needs no display. The .moc include
// after it is required because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestRunProgress)
#include "tst_runprogress.moc"
