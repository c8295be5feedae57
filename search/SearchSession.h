#pragma once
// A search run: the run record, the pacing timer and the page-by-page state
// machine. It drives a page source and tells its window what happened
// through signals; the window owns every control.
//
// Idle -> start() -> waiting for a page (timer on) -> tick: the timer goes
// off, the page's text is read (asynchronously), made into lines and
// scanned (in the program on a thread of its own), its numbers listed, and
// the next page or keyword requested (timer on again) or the run finished.
// stop() lets the page in hand be read, and that tick ends the run.
//
// A tick reads only the page that was asked for: while the pane still shows
// the page before (a slow answer), the tick waits for the requested page to
// load, up to the read bound. Read in its place, the page before would be
// listed twice and the slow page never.
//
// A page that turns out to be the service's check page holds the run (see
// CheckHold): nothing is listed or requested and the pacing stops until the
// pane shows the held search again; then the usual pause, and that page is
// read as the page in hand. stop(), or a check not passed within the wait,
// ends the held run with its keyword's position.
#include "search/CheckHold.h"
#include "search/ExcludedNumbers.h"
#include "search/PageReading.h"
#include "search/PageSource.h"
#include "search/RunProgress.h"
#include "search/SearchRun.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SearchSession : public QObject
{
    Q_OBJECT

public:
    // What the run reads from the window at each tick.
    struct Options
    {
        qint32 pacingSeconds = 5;   // as typed; held to 1..1000 here
        qint32 pageLimit = 76;      // pages read per keyword at most
        bool suppressRepeats = false;
        bool autosave = false;
        bool completeRecognition = false; // 全面识别: the complete recognition instead of the fixed scan
    };

    explicit SearchSession(PageSource *source, QObject *parent = nullptr);

    SearchRun &run() { return m_run; }
    const SearchRun &run() const { return m_run; }
    const QTimer &pacingTimer() const { return m_timer; }
    QTimer &pacingTimer() { return m_timer; }
    // How far the run has come; progressChanged() tells when it moved.
    const RunProgress &progress() const { return m_progress; }

    // The search service's host (and port), from the settings file.
    void setHost(const QByteArray &host) { m_host = host; }
    const QByteArray &host() const { return m_host; }

    // The window's options, read where the run needs them: pacing and
    // autosave at the tick, the page limit and 去重 when the page arrives.
    void setOptionsReader(std::function<Options()> read) { m_readOptions = std::move(read); }
    // Writes the settings file with the keyword position; may throw, which
    // ends the calling step (the end of a run, or an autosave tick).
    void setProgressSaver(std::function<void()> save) { m_saveProgress = std::move(save); }
    // Every tick and every page read runs through this, so that a failure
    // reaches the program's error handler instead of Qt's event loop.
    void setGuard(std::function<void(const std::function<void()> &)> guard) { m_guard = std::move(guard); }

    // A page that has not come and been read after this long counts as an
    // unreadable page: a browser whose page process died or hangs never
    // answers, nor does a service that never sends the page, and the run
    // would wait for it for ever.
    static constexpr std::chrono::milliseconds DefaultPageReadTimeout{30000};
    void setPageReadTimeout(std::chrono::milliseconds timeout) { m_readDeadline.setInterval(timeout); }
    const QTimer &pageReadDeadline() const { return m_readDeadline; }

    // Where a page's text is turned into lines and numbers. Inline: within
    // the answer of the read, as tests that feed pages by hand want it.
    // Aside: on a thread of the session's own, so that a page of tens of
    // megabytes never holds the window; the tick finishes when that work is
    // done, with the timer off until then, as it waits for any read.
    enum class PageWork { Inline, Aside };
    void setPageWork(PageWork where) { m_pageWork = where; }
    PageWork pageWork() const { return m_pageWork; }
    // Whether a page read is still being turned into lines and numbers.
    bool isReadingPageText() const { return m_pageInWork.has_value(); }

    // How long a check page may hold the run before it ends.
    static constexpr std::chrono::milliseconds DefaultCheckPageWait = CheckHold::DefaultWait;
    void setCheckPageWait(std::chrono::milliseconds wait) { m_hold.setWait(wait); }
    std::chrono::milliseconds checkPageWait() const { return m_hold.wait(); }
    // How often a held run looks at the page shown.
    static constexpr std::chrono::milliseconds CheckPagePollInterval = CheckHold::PollInterval;
    bool isHeldForCheck() const { return m_hold.isHeld(); }
    const QTimer &checkPageDeadline() const { return m_hold.deadline(); }
    // While held: loads the held request again in the pane, the person's way
    // back from wherever the check page led. A request like any other; on
    // the check page it shows the check page again.
    void reopenHeldPage();

    // The numbers the runs from now on never list (none: null). Every
    // number a page would list is asked about on its way into the list,
    // whatever recognised it, and one left out is counted in
    // run().ExcludedCount: every time it is met, or with 去重 once a run,
    // as it would have been listed. It is not remembered as seen, so that
    // a number taken off the list is listed by the next run.
    void setExclusion(std::shared_ptr<const ExcludedNumbers> numbers);
    bool hasExclusion() const { return m_exclusion != nullptr; }

    // The keyword being searched, as its requests carry it (trimmed). While
    // numbersListed is told, run().PageUrl is the page the numbers are from.
    const QByteArray &keyword() const { return m_keyword; }

    // The start position the Search command proposes: KeywordIndex, or,
    // after a run that ended held by a check page, the held keyword, which
    // was never searched.
    qint32 proposedStartPosition() const;

    // The start position as typed, held to the list: returns true when it
    // lies beyond the list, the run then starting at the first keyword.
    // KeywordIndex holds the position (a negative one as 0) until then.
    bool acceptStartPosition(qint32 position);
    // Starts a run at KeywordIndex: the first page is requested at once and
    // read after ten seconds. Also restarts a stopped run whose last page is
    // still due.
    void start();
    // The page in hand is still read; that tick ends the run.
    void stop();
    // The timer's tick; tests call it directly.
    void tick();
    // Closing the program: no tick more.
    void cancelPacing()
    {
        m_timer.stop();
        m_readDeadline.stop();
        m_readInFlight.reset();
        m_pageInWork.reset();
        m_waitingForRequest = false;
        m_hold.end();
    }

    // The steps of a tick, open to tests that feed a page by hand.
    void navigateTo(const QByteArray &url);
    // Reads the page the source shows once it is the page last navigated
    // to; `then` runs after its lines have been harvested (the text arrives
    // asynchronously).
    void capturePage(std::function<void()> then);
    // Lists the numbers of PageLines not seen before.
    void listPageNumbers();

signals:
    // A run began: the window empties the result list and shows the count 0.
    void runStarted();
    // Whether Search and Import are refused and Stop offered.
    void busyChanged(bool busy);
    // The 1-based number of the keyword whose page was just requested.
    void keywordRequested(qint32 keywordNumber);
    // A page's new numbers, in the order found, and the run's count after them.
    void numbersListed(const QList<QByteArray> &numbers, qint32 foundCount);
    // Numbers were left out by the exclusion list: the run's count now.
    void numbersExcluded(qint32 excludedCount);
    // The status line of the run.
    void statusChanged(const QString &text);
    // The run ended and its position was saved.
    void runFinished();
    // The service answered with its check page, and the run waits for a
    // person to pass it in the browser (and for the pane to show the held
    // search again).
    void checkPageShown();
    // The check was passed: the run goes on.
    void checkPagePassed();
    // Nobody passed the check within the wait: the run is about to end.
    void checkPageWaitExpired();
    // progress() changed: a page asked for or read, a hold, a stop, the end.
    void progressChanged();

private:
    void requestCurrentPage();
    void processResultPage();
    void finishSearch();
    void beginKeyword();
    void guarded(const std::function<void()> &work);
    void readPage();
    void pageRead(const std::optional<PageView> &page);
    bool showsRequestedPage(const PageView &page) const;
    void pageTextRead(PageReading reading);
    void listCandidates(const QList<QByteArray> &candidates);
    void pageReadTimedOut();
    void holdForCheck();
    void pageLoaded(const QString &address, const QString &title, bool requested);
    void checkPassed();
    void finishHeldRun();
    Options options() const;
    void updatePace();
    friend struct HaltOnFailure;

    PageSource *m_source;
    SearchRun m_run;
    QTimer m_timer;
    QByteArray m_host = QByteArrayLiteral("www.baidu.com");
    std::function<Options()> m_readOptions;
    std::function<void()> m_saveProgress;
    std::function<void(const std::function<void()> &)> m_guard;

    // The keyword being searched, as its requests carry it.
    QByteArray m_keyword;
    // The address last asked for, and whether the pane shows it: its load
    // finished, or the check hold saw it come back.
    QString m_requested;
    bool m_requestShown = false;
    // The address of the page last read: the same address asked for again
    // (a keyword listed twice) is read only once its own load has finished.
    QString m_lastRead;
    // A tick waits for the page asked for; `m_afterRead` is what it does
    // once the page has been read.
    bool m_waitingForRequest = false;
    std::function<void()> m_afterRead;
    // The read whose answer the run waits for, by serial number; an answer
    // to any other read is stale. A new run starts with none.
    quint64 m_readSerial = 0;
    std::optional<quint64> m_readInFlight;
    // The bound on waiting for the page asked for and reading it.
    QTimer m_readDeadline;
    PageWork m_pageWork = PageWork::Inline;
    // The read whose text is being turned into lines aside; its result is
    // stale once this no longer holds its serial number.
    std::optional<quint64> m_pageInWork;

    std::shared_ptr<const ExcludedNumbers> m_exclusion;
    // With 去重, the excluded numbers this run has met, each counted once.
    NumberMemory m_excludedMet;

    CheckHold m_hold;
    RunProgress m_progress;
    // Time taken by the run, for its sum at the end.
    QElapsedTimer m_runClock;
    // KeywordIndex as a run held by a check page left it; while it still
    // is, the held keyword is proposed.
    std::optional<qint32> m_heldEndIndex;

    // Last, so that it goes first: its destructor waits for a page still
    // being read, whose result is then posted to a session that is still
    // whole, and dropped with its other events.
    QThreadPool m_pageThread;
};
