#include "search/SearchSession.h"

#include "base/AnsiText.h"
#include "base/Error.h"
#include "search/CheckPage.h"
#include "search/NumberScan.h"
#include "search/PageText.h"
#include "search/RequestUrl.h"

#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <exception>

namespace {
// A Qt timer of 0 ms would fire without pause and hammer the service, so the
// pacing is held to the speed box's own range at the tick.
constexpr int kMinPacing = 1;
constexpr int kMaxPacing = 1000;
constexpr int kFirstPageMs = 10000;
constexpr int kAutosaveSeconds = 600;
// The interval the timer is made with; every run sets its own.
constexpr int kIdleIntervalMs = 8000;
const QString kHeldText = QStringLiteral("百度要求安全验证：请在右侧浏览器中完成验证，通过后搜索自动继续");
int clampedPacing(const SearchSession::Options &options)
{
    return std::clamp(options.pacingSeconds, kMinPacing, kMaxPacing);
}
} // namespace

// A step of the run that ends in a failure leaves the run standing where it
// is (the error box says why): its progress says so, once the failure has
// left the step. Told later, so no slot runs while the failure unwinds.
struct HaltOnFailure
{
    SearchSession *session;
    int failures = std::uncaught_exceptions();
    ~HaltOnFailure()
    {
        const RunProgress::State state = session->m_progress.state();
        if (std::uncaught_exceptions() <= failures || !session->m_progress.isActive() || state == RunProgress::State::Halted)
            return;
        session->m_progress.halt();
        QMetaObject::invokeMethod(session, &SearchSession::progressChanged, Qt::QueuedConnection);
    }
};

SearchSession::SearchSession(PageSource *source, QObject *parent)
    : QObject(parent), m_source(source), m_hold(source)
{
    m_timer.setObjectName(QStringLiteral("pacingTimer"));
    m_timer.setInterval(kIdleIntervalMs);
    // A coarse timer may fire up to 5% early, and pacing is the program's
    // promise to the search service.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { guarded([this] { tick(); }); });

    // One page at a time, in the order read.
    m_pageThread.setMaxThreadCount(1);
    m_pageThread.setObjectName(QStringLiteral("pageText"));

    m_readDeadline.setObjectName(QStringLiteral("pageReadDeadline"));
    m_readDeadline.setSingleShot(true);
    m_readDeadline.setInterval(DefaultPageReadTimeout);
    connect(&m_readDeadline, &QTimer::timeout, this, [this] { guarded([this] { pageReadTimedOut(); }); });

    connect(&m_hold, &CheckHold::passed, this, [this] { guarded([this] { checkPassed(); }); });
    connect(&m_hold, &CheckHold::expired, this, [this] {
        guarded([this] {
            emit checkPageWaitExpired();
            finishHeldRun();
        });
    });
    connect(&m_hold, &CheckHold::stillHeld, this, [this](CheckHold::Shown shown) {
        if (shown == CheckHold::Shown::CheckPage)
            emit statusChanged(kHeldText);
        else
            emit statusChanged(QStringLiteral("搜索暂停中：已离开搜索页，请点“重新打开搜索页”"));
    });

    QPointer<SearchSession> self(this);
    m_source->setLoadedHandler([self](const QString &address, const QString &title, bool requested) {
        if (self)
            self->guarded([&] { self->pageLoaded(address, title, requested); });
    });
}

SearchSession::Options SearchSession::options() const
{
    return m_readOptions ? m_readOptions() : Options{};
}

void SearchSession::updatePace()
{
    const Options now = options();
    m_progress.setPace(clampedPacing(now), now.pageLimit);
}

void SearchSession::guarded(const std::function<void()> &work)
{
    if (m_guard)
        m_guard(work);
    else
        work();
}

qint32 SearchSession::proposedStartPosition() const
{
    // The held keyword's 1-based number is its successor's index.
    if (m_heldEndIndex && *m_heldEndIndex == m_run.KeywordIndex)
        return std::max(m_run.KeywordIndex - 1, 0);
    return m_run.KeywordIndex;
}

bool SearchSession::acceptStartPosition(qint32 position)
{
    m_run.KeywordIndex = std::max(position, 0);
    return m_run.KeywordIndex != 0 && m_run.KeywordIndex >= m_run.KeywordList.size();
}

void SearchSession::start()
{
    if (m_run.KeywordIndex < 0 || m_run.KeywordIndex >= m_run.KeywordList.size())
        m_run.KeywordIndex = 0;
    m_progress.start(m_run.KeywordIndex, qint32(m_run.KeywordList.size()), kFirstPageMs / 1000);
    m_runClock.start();

    // From here on a page still being read for an earlier run is stale, and
    // the new run does not wait for it.
    m_readInFlight.reset();
    m_pageInWork.reset();
    m_readDeadline.stop();
    m_waitingForRequest = false;
    // 搜索 while held: the new run is no longer held, wherever it starts.
    m_hold.end();
    m_heldEndIndex.reset();
    // The page of a finished run may be asked for again: read it once the
    // pane shows it.
    m_lastRead.clear();
    m_run.MobilePrefixes = standardMobilePrefixes();
    beginKeyword();

    m_run.PageOffset = 0;
    m_run.StopRequested = false;
    m_run.HasNextPage = true;
    m_run.FoundCount = 0;
    m_run.ExcludedCount = 0;
    m_excludedMet = NumberMemory();
    m_progress.setExcluded(0, m_exclusion != nullptr);
    m_run.PageLines.clear();
    emit runStarted();
    emit busyChanged(true);

    // Changing the interval restarts a timer still running from a stopped run.
    m_timer.setInterval(kFirstPageMs);
    m_run.ElapsedSeconds = 0;
    emit statusChanged(QStringLiteral("启动搜索请稍候..."));

    try {
        requestCurrentPage();
    } catch (const std::exception &) {
        // The first tick reads whatever the browser then shows.
    }
}

void SearchSession::beginKeyword()
{
    m_keyword = SearchKeyword(m_run.KeywordList.at(m_run.KeywordIndex)).toByteArray();
    const QByteArray encoded = UrlEncodeKeyword(m_keyword);
    ++m_run.KeywordIndex;
    m_run.BaseUrl = MakeBaseUrl(m_host, encoded);
}

void SearchSession::requestCurrentPage()
{
    m_run.PageUrl = MakePageUrl(m_run.BaseUrl, m_run.PageOffset);
    m_progress.pageRequested(m_run.KeywordIndex, m_run.PageOffset / 10 + 1);
    updatePace();
    m_run.PageOffset += 10;
    emit keywordRequested(m_run.KeywordIndex);
    emit progressChanged();
    try {
        navigateTo(m_run.PageUrl);
    } catch (const std::exception &) {
        // A failed request shows up as whatever page the next tick reads.
    }
    if (!m_timer.isActive())
        m_timer.start();
}

void SearchSession::navigateTo(const QByteArray &url)
{
    // From here on the page shown is the one before, until the new one loads.
    m_requested = Ansi::toUnicode(url);
    m_requestShown = false;
    m_source->navigate(m_requested);
}

void SearchSession::tick()
{
    const HaltOnFailure halts{this};
    emit statusChanged(QStringLiteral("正在搜索..."));
    m_timer.stop();

    const Options now = options();
    const int pacing = clampedPacing(now);
    m_run.ElapsedSeconds += pacing;
    if (m_run.ElapsedSeconds >= kAutosaveSeconds) {
        m_run.ElapsedSeconds = 0;
        if (now.autosave && m_saveProgress)
            m_saveProgress();
    }
    m_timer.setInterval(pacing * 1000);
    processResultPage();
}

void SearchSession::processResultPage()
{
    capturePage([this] {
        if (m_run.HasNextPage) {
            if (m_run.StopRequested)
                finishSearch();
            else
                requestCurrentPage();
            return;
        }
        m_run.PageOffset = 0;
        if (m_run.KeywordIndex >= m_run.KeywordList.size() || m_run.StopRequested) {
            finishSearch();
            return;
        }
        m_run.MobilePrefixes[0] = QByteArrayLiteral("13");
        m_run.MobilePrefixes[1] = QByteArrayLiteral("15");
        beginKeyword();
        requestCurrentPage();
    });
}

void SearchSession::capturePage(std::function<void()> then)
{
    // The timer is off while a page is awaited and read, so a second read
    // for the same run is never due before the text arrives. A restarted run
    // reads its own page even while the stopped run's read is still under
    // way: start() forgot that read.
    if (m_readInFlight || m_waitingForRequest || m_pageInWork)
        return;
    m_afterRead = std::move(then);
    m_readDeadline.start();
    readPage();
}

void SearchSession::readPage()
{
    const quint64 serial = ++m_readSerial;
    m_readInFlight = serial;
    QPointer<SearchSession> self(this);
    m_source->fetchPage([self, serial](std::optional<PageView> page) {
        // A read given up on (too late, or asked for by a run that has since
        // been restarted) belongs to nobody: its answer changes nothing.
        if (!self || self->m_readInFlight != serial)
            return;
        self->m_readInFlight.reset();
        self->guarded([&] { self->pageRead(page); });
    });
}

bool SearchSession::showsRequestedPage(const PageView &page) const
{
    if (m_requestShown)
        return true;
    // A source that does not tell of loads: the address says it, unless it
    // is also the address of the page read last.
    const QUrl shown(page.address, QUrl::TolerantMode);
    return !page.address.isEmpty() && shown == QUrl(m_requested, QUrl::TolerantMode)
        && shown != QUrl(m_lastRead, QUrl::TolerantMode);
}

void SearchSession::pageRead(const std::optional<PageView> &page)
{
    const HaltOnFailure halts{this};
    if (!page) {
        m_readDeadline.stop();
        m_waitingForRequest = false;
        const QString reason = m_source->unreadableReason();
        throw HarveloError(QStringLiteral("无法读取搜索结果页面：")
                           + (reason.isEmpty() ? QStringLiteral("浏览器中没有页面文档或页面正文") : reason));
    }
    if (isCheckPage(*page)) {
        holdForCheck();
        return;
    }
    if (!showsRequestedPage(*page)) {
        // Still the page before: wait for the one asked for, within the
        // read bound; its load reads it.
        m_waitingForRequest = true;
        return;
    }
    m_waitingForRequest = false;
    m_readDeadline.stop();
    m_lastRead = page->address;
    // This page is read: another read for this request finds it read.
    m_requestShown = false;
    m_requested.clear();
    // The box as it stands when the page arrives; the library's ranges
    // are read on the first page that needs them, aside when pages are.
    const bool complete = options().completeRecognition;
    if (m_pageWork == PageWork::Inline) {
        pageTextRead(readPageText(page->text, page->lineFeeds, m_run.MobilePrefixes,
                                  complete ? MobileRanges::shared() : nullptr));
        return;
    }
    // Aside: the run waits for the text as it waits for a read, the timer
    // off and no other read due; a restart or the window closing makes the
    // result stale. The work touches nothing of the session, so the window
    // may go on (and even start another run) while it is under way.
    const quint64 serial = m_readSerial;
    m_pageInWork = serial;
    m_pageThread.start([this, serial, text = page->text, lineFeeds = page->lineFeeds, prefixes = m_run.MobilePrefixes,
                        complete] {
        std::optional<PageReading> reading;
        std::exception_ptr failure;
        try {
            reading = readPageText(text, lineFeeds, prefixes, complete ? MobileRanges::shared() : nullptr);
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted to the session, which is alive: it waits for this thread
        // before it goes.
        QMetaObject::invokeMethod(
            this,
            [this, serial, reading = std::move(reading), failure]() mutable {
                if (m_pageInWork != serial)
                    return;
                m_pageInWork.reset();
                guarded([&] {
                    if (failure)
                        std::rethrow_exception(failure);
                    pageTextRead(std::move(*reading));
                });
            },
            Qt::QueuedConnection);
    });
}

void SearchSession::pageTextRead(PageReading reading)
{
    m_run.HasNextPage = reading.nextPageMarker;
    if (pageLimitReached(m_run.PageOffset, options().pageLimit))
        m_run.HasNextPage = false;
    m_run.PageLines = std::move(reading.lines);
    listCandidates(reading.candidates);
    m_progress.pageRead(m_run.FoundCount, !m_run.HasNextPage);
    updatePace();
    emit progressChanged();
    if (const std::function<void()> then = std::exchange(m_afterRead, {}))
        then();
}

void SearchSession::pageReadTimedOut()
{
    const HaltOnFailure halts{this};
    const bool waited = std::exchange(m_waitingForRequest, false);
    if (m_readInFlight) {
        // Given up on: an answer that still comes is stale. The run halts
        // here as on any unreadable page (the pacing timer is already off);
        // Stop gives the buttons back.
        m_readInFlight.reset();
        if (m_source->abandonReads() == PageSource::Unanswered::BrowserSilent && !waited)
            throw HarveloError(QStringLiteral("无法读取搜索结果页面：浏览器没有应答"));
        throw HarveloError(QStringLiteral("无法读取搜索结果页面：页面没有完整到达"));
    }
    // The browser answered, showing the page before: the page asked for
    // never came.
    if (waited)
        throw HarveloError(QStringLiteral("无法读取搜索结果页面：页面没有完整到达"));
}

void SearchSession::pageLoaded(const QString &address, const QString &title, bool requested)
{
    // Any other load replaces the page asked for in the pane.
    m_requestShown = requested;
    if (m_hold.isHeld()) {
        // Perhaps the person is through: look now rather than at the next poll.
        m_hold.pageLoaded();
        return;
    }
    // Only a page the run waits for. Told at once, the person sees why the
    // run stands still and cannot leave the check page unnoticed before
    // the tick would have read it.
    const bool waitingForPage = m_timer.isActive() || m_readInFlight || m_waitingForRequest;
    if (!waitingForPage)
        return;
    if (isCheckPage(PageView{address, title, QString()})) {
        m_timer.stop();
        holdForCheck();
        return;
    }
    // The tick waits for this page: read it now. A read still out was sent
    // to the page before and would answer with its text; it is dropped.
    if (m_waitingForRequest || m_readInFlight)
        readPage();
}

void SearchSession::holdForCheck()
{
    // A read still under way belongs to the page the check replaced.
    m_readInFlight.reset();
    m_readDeadline.stop();
    m_waitingForRequest = false;
    // Stop pressed while this page loaded: the run ends as it would have.
    if (m_run.StopRequested) {
        finishSearch();
        return;
    }
    // The pacing timer is already off; it stays off, so no request is made
    // while the service refuses them. The request went out with the offset
    // already advanced past it.
    m_hold.begin(HeldRequest{m_run.PageUrl.isEmpty() ? m_requested : Ansi::toUnicode(m_run.PageUrl), m_keyword,
                             m_run.PageOffset - 10},
                 m_host);
    m_progress.hold();
    emit statusChanged(kHeldText);
    emit progressChanged();
    emit checkPageShown();
}

void SearchSession::reopenHeldPage()
{
    if (!m_hold.isHeld())
        return;
    try {
        m_source->navigate(m_hold.request().address);
    } catch (const std::exception &) {
        // The pane shows what it shows; the hold keeps looking.
    }
}

void SearchSession::checkPassed()
{
    // The hold saw the held search in the pane: that is the page in hand.
    m_requestShown = true;
    m_requested = m_hold.request().address;
    m_progress.release();
    updatePace();
    emit statusChanged(QStringLiteral("安全验证已通过，继续搜索..."));
    emit progressChanged();
    emit checkPagePassed();
    // The usual pause, then the page shown is read as the page in hand.
    m_timer.setInterval(clampedPacing(options()) * 1000);
    m_timer.start();
}

void SearchSession::finishHeldRun()
{
    m_hold.end();
    // KeywordIndex is the held keyword's 1-based number, so the settings
    // file gets its index; the next Search proposes it too, since it was
    // never searched.
    m_heldEndIndex = m_run.KeywordIndex;
    finishSearch();
}

void SearchSession::listPageNumbers()
{
    if (m_run.PageLines.isEmpty())
        return;
    listCandidates(scanPageCandidates(m_run.PageLines, m_run.MobilePrefixes));
}

void SearchSession::setExclusion(std::shared_ptr<const ExcludedNumbers> numbers)
{
    m_exclusion = std::move(numbers);
}

void SearchSession::listCandidates(const QList<QByteArray> &given)
{
    if (given.isEmpty())
        return;
    const bool suppressRepeats = options().suppressRepeats;
    QList<QByteArray> candidates;
    if (!m_exclusion) {
        candidates = given;
    } else {
        // Left out before the repeat memory sees them; counted where they
        // would have been listed.
        const qint32 excludedBefore = m_run.ExcludedCount;
        candidates.reserve(given.size());
        for (const QByteArray &number : given) {
            if (!m_exclusion->contains(number)) {
                candidates.append(number);
                continue;
            }
            if (!suppressRepeats || (!m_run.SeenNumbers.contains(number) && m_excludedMet.admit(number, true)))
                ++m_run.ExcludedCount;
        }
        if (m_run.ExcludedCount != excludedBefore) {
            m_progress.setExcluded(m_run.ExcludedCount, true);
            emit numbersExcluded(m_run.ExcludedCount);
        }
    }
    // The page's numbers reach the window in one batch, also when listing
    // fails half-way: the numbers listed so far stay listed.
    QList<QByteArray> listed;
    struct Report
    {
        SearchSession *session;
        QList<QByteArray> &numbers;
        ~Report()
        {
            if (!numbers.isEmpty())
                emit session->numbersListed(numbers, session->m_run.FoundCount);
        }
    } report{this, listed};
    admitCandidates(candidates, m_run.SeenNumbers, suppressRepeats, [&](const QByteArray &number) {
        listed.append(number);
        ++m_run.FoundCount;
    });
}

void SearchSession::stop()
{
    // The timer keeps running: the page being loaded is still read, and that
    // tick ends the run.
    m_run.StopRequested = true;
    m_progress.stop();
    emit statusChanged(QStringLiteral("终止搜索..."));
    emit progressChanged();
    emit busyChanged(false);
    // A run held by a check page has no page due: it ends now.
    if (m_hold.isHeld())
        finishHeldRun();
}

void SearchSession::finishSearch()
{
    const HaltOnFailure halts{this};
    m_timer.stop();
    if (m_saveProgress)
        m_saveProgress();
    m_progress.finish(std::chrono::milliseconds(m_runClock.isValid() ? m_runClock.elapsed() : 0));
    emit statusChanged(QStringLiteral("搜索已经结束!"));
    emit progressChanged();
    emit runFinished();
    emit busyChanged(false);
}
