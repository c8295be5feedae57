#pragma once
// A search run: the run record, the pacing timer and the page-by-page state
// machine. It drives a page source and tells its window what happened
// through signals; the window owns every control.
//
// Idle -> start() -> waiting for a page (timer on) -> tick: the timer goes
// off, the page's text is read (asynchronously), its numbers listed, and
// the next page or keyword requested (timer on again) or the run finished.
// stop() lets the page in hand be read, and that tick ends the run.
//
// A page read that turns out to be the service's check page, or a page that
// loads as one while the run waits for its page, holds the run: nothing is
// listed or requested and the pacing stops, while the page shown is looked
// at every second and whenever a page has loaded. Once a person has passed the check in the
// browser and it shows the service's pages again, the pacing resumes and the
// next tick reads that page as the page in hand. stop(), or a check not
// passed within the wait, ends the held run with its keyword's position.
#include "search/PageSource.h"
#include "search/SearchRun.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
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
    };

    explicit SearchSession(PageSource *source, QObject *parent = nullptr);

    SearchRun &run() { return m_run; }
    const SearchRun &run() const { return m_run; }
    const QTimer &pacingTimer() const { return m_timer; }
    QTimer &pacingTimer() { return m_timer; }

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

    // A page read that has not answered after this long counts as an
    // unreadable page: a browser whose page process died or hangs never
    // answers, and the run would wait for it for ever.
    static constexpr std::chrono::milliseconds DefaultPageReadTimeout{30000};
    void setPageReadTimeout(std::chrono::milliseconds timeout) { m_readDeadline.setInterval(timeout); }
    const QTimer &pageReadDeadline() const { return m_readDeadline; }

    // How long a check page may hold the run before it ends.
    static constexpr std::chrono::milliseconds DefaultCheckPageWait{10 * 60 * 1000};
    void setCheckPageWait(std::chrono::milliseconds wait) { m_checkWait.setInterval(wait); }
    std::chrono::milliseconds checkPageWait() const { return m_checkWait.intervalAsDuration(); }
    // How often a held run looks at the page shown.
    static constexpr std::chrono::milliseconds CheckPagePollInterval{1000};
    bool isHeldForCheck() const { return m_heldForCheck; }
    const QTimer &checkPageDeadline() const { return m_checkWait; }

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
        leaveCheckHold();
    }

    // The steps of a tick, open to tests that feed a page by hand.
    void navigateTo(const QByteArray &url);
    // Reads the page the source shows; `then` runs after its lines have
    // been harvested (the text arrives asynchronously).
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
    // The status line of the run.
    void statusChanged(const QString &text);
    // The run ended and its position was saved.
    void runFinished();
    // The service answered with its check page, and the run waits for a
    // person to pass it in the browser.
    void checkPageShown();
    // The check was passed: the run goes on.
    void checkPagePassed();
    // Nobody passed the check within the wait: the run is about to end.
    void checkPageWaitExpired();

private:
    void requestCurrentPage();
    void processResultPage();
    void finishSearch();
    void beginKeyword();
    void guarded(const std::function<void()> &work);
    void pageReadTimedOut();
    void holdForCheck();
    void pageLoaded(const QString &address, const QString &title);
    void leaveCheckHold();
    void finishHeldRun();
    void lookForPassedCheck();
    void checkWaitExpired();
    Options options() const;

    PageSource *m_source;
    SearchRun m_run;
    QTimer m_timer;
    QByteArray m_host = QByteArrayLiteral("www.baidu.com");
    std::function<Options()> m_readOptions;
    std::function<void()> m_saveProgress;
    std::function<void(const std::function<void()> &)> m_guard;
    // The read whose answer the run waits for, by serial number; an answer
    // to any other read is stale. A new run starts with none.
    quint64 m_readSerial = 0;
    std::optional<quint64> m_readInFlight;
    QTimer m_readDeadline;

    bool m_heldForCheck = false;
    // KeywordIndex as a run held by a check page left it; while it still
    // is, the held keyword is proposed.
    std::optional<qint32> m_heldEndIndex;
    QTimer m_checkWait;
    QTimer m_checkPoll;
    // The look at the page shown that the held run waits for, and how many
    // polls it has been unanswered: a look lost with a page being replaced
    // is given up on after a while and made again.
    quint64 m_lookSerial = 0;
    bool m_lookPending = false;
    int m_lookUnanswered = 0;
};
