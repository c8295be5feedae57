#include "search/SearchSession.h"

#include "base/AnsiText.h"
#include "base/Error.h"
#include "search/CheckPage.h"
#include "search/NumberScan.h"
#include "search/PageText.h"
#include "search/RequestUrl.h"

#include <QPointer>
#include <algorithm>

namespace {
// A Qt timer of 0 ms would fire without pause and hammer the service, so the
// pacing is held to the speed box's own range at the tick.
constexpr int kMinPacing = 1;
constexpr int kMaxPacing = 1000;
constexpr int kFirstPageMs = 10000;
constexpr int kAutosaveSeconds = 600;
// The interval the timer is made with; every run sets its own.
constexpr int kIdleIntervalMs = 8000;
// Polls a look at the held page may go unanswered before it is made again.
constexpr int kLookRetryPolls = 10;
int clampedPacing(const SearchSession::Options &options)
{
    return std::clamp(options.pacingSeconds, kMinPacing, kMaxPacing);
}
} // namespace

SearchSession::SearchSession(PageSource *source, QObject *parent) : QObject(parent), m_source(source)
{
    m_timer.setObjectName(QStringLiteral("pacingTimer"));
    m_timer.setInterval(kIdleIntervalMs);
    // A coarse timer may fire up to 5% early, and pacing is the program's
    // promise to the search service.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { guarded([this] { tick(); }); });

    m_readDeadline.setObjectName(QStringLiteral("pageReadDeadline"));
    m_readDeadline.setSingleShot(true);
    m_readDeadline.setInterval(DefaultPageReadTimeout);
    connect(&m_readDeadline, &QTimer::timeout, this, [this] { guarded([this] { pageReadTimedOut(); }); });

    m_checkWait.setObjectName(QStringLiteral("checkPageDeadline"));
    m_checkWait.setSingleShot(true);
    m_checkWait.setInterval(DefaultCheckPageWait);
    connect(&m_checkWait, &QTimer::timeout, this, [this] { guarded([this] { checkWaitExpired(); }); });
    m_checkPoll.setObjectName(QStringLiteral("checkPagePoll"));
    m_checkPoll.setInterval(CheckPagePollInterval);
    connect(&m_checkPoll, &QTimer::timeout, this, [this] { guarded([this] { lookForPassedCheck(); }); });

    QPointer<SearchSession> self(this);
    m_source->setLoadedHandler([self](const QString &address, const QString &title) {
        if (self)
            self->guarded([&] { self->pageLoaded(address, title); });
    });
}

SearchSession::Options SearchSession::options() const
{
    return m_readOptions ? m_readOptions() : Options{};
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

    // From here on a page still being read for an earlier run is stale, and
    // the new run does not wait for it.
    m_readInFlight.reset();
    m_readDeadline.stop();
    leaveCheckHold();
    m_heldEndIndex.reset();
    m_run.MobilePrefixes = standardMobilePrefixes();
    beginKeyword();

    m_run.PageOffset = 0;
    m_run.StopRequested = false;
    m_run.HasNextPage = true;
    m_run.FoundCount = 0;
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
    const QByteArray encoded = SearchWord(m_run.KeywordList.at(m_run.KeywordIndex));
    ++m_run.KeywordIndex;
    m_run.BaseUrl = MakeBaseUrl(m_host, encoded);
}

void SearchSession::requestCurrentPage()
{
    m_run.PageUrl = MakePageUrl(m_run.BaseUrl, m_run.PageOffset);
    m_run.PageOffset += 10;
    emit keywordRequested(m_run.KeywordIndex);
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
    m_source->navigate(Ansi::toUnicode(url));
}

void SearchSession::tick()
{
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
    // The timer is off while a page is read, so a second read for the same
    // run is never due before the text arrives. A restarted run reads its own
    // page even while the stopped run's read is still under way: start()
    // forgot that read.
    if (m_readInFlight)
        return;
    const quint64 serial = ++m_readSerial;
    m_readInFlight = serial;
    m_readDeadline.start();
    QPointer<SearchSession> self(this);
    m_source->fetchPage([self, serial, then = std::move(then)](std::optional<PageView> page) {
        if (!self)
            return;
        SearchSession *s = self.data();
        // A read given up on (too late, or asked for by a run that has since
        // been restarted) belongs to nobody: its answer changes nothing.
        if (s->m_readInFlight != serial)
            return;
        s->m_readInFlight.reset();
        s->m_readDeadline.stop();
        s->guarded([&] {
            if (!page)
                throw HarveloError(QStringLiteral("无法读取搜索结果页面：浏览器中没有页面文档或页面正文"));
            if (isCheckPage(*page)) {
                s->holdForCheck();
                return;
            }
            QList<QByteArray> lines = splitPageText(pageTextToAnsi(page->text));
            s->m_run.HasNextPage = containsNextPageMarker(lines);
            if (pageLimitReached(s->m_run.PageOffset, s->options().pageLimit))
                s->m_run.HasNextPage = false;
            s->m_run.PageLines = std::move(lines);
            s->listPageNumbers();
            if (then)
                then();
        });
    });
}

void SearchSession::pageReadTimedOut()
{
    if (!m_readInFlight)
        return;
    // Given up on: an answer that still comes is stale. The run halts here
    // as on any unreadable page (the pacing timer is already off); Stop
    // gives the buttons back.
    m_readInFlight.reset();
    if (m_source->abandonReads() == PageSource::Unanswered::PageArriving)
        throw HarveloError(QStringLiteral("无法读取搜索结果页面：页面没有完整到达"));
    throw HarveloError(QStringLiteral("无法读取搜索结果页面：浏览器没有应答"));
}

void SearchSession::pageLoaded(const QString &address, const QString &title)
{
    if (m_heldForCheck) {
        // Perhaps the person is through: look now rather than at the next poll.
        m_lookPending = false;
        lookForPassedCheck();
        return;
    }
    // Only a page the run waits for. Told at once, the person sees why the
    // run stands still and cannot leave the check page unnoticed before
    // the tick would have read it.
    const bool readingPage = m_readInFlight.has_value();
    if ((!m_timer.isActive() && !readingPage) || !isCheckPage(PageView{address, title, QString()}))
        return;
    m_timer.stop();
    holdForCheck();
}

void SearchSession::holdForCheck()
{
    if (m_heldForCheck)
        return;
    // A read still under way belongs to the page the check replaced.
    m_readInFlight.reset();
    m_readDeadline.stop();
    // Stop pressed while this page loaded: the run ends as it would have.
    if (m_run.StopRequested) {
        finishSearch();
        return;
    }
    // The pacing timer is already off; it stays off, so no request is made
    // while the service refuses them.
    m_heldForCheck = true;
    m_lookPending = false;
    m_checkWait.start();
    m_checkPoll.start();
    emit statusChanged(QStringLiteral("百度要求安全验证：请在右侧浏览器中完成验证，通过后搜索自动继续"));
    emit checkPageShown();
}

void SearchSession::leaveCheckHold()
{
    m_heldForCheck = false;
    m_checkWait.stop();
    m_checkPoll.stop();
    // A look made for this hold answers for nobody, not even for a hold of
    // a later run.
    ++m_lookSerial;
    m_lookPending = false;
}

void SearchSession::finishHeldRun()
{
    leaveCheckHold();
    // KeywordIndex is the held keyword's 1-based number, so the settings
    // file gets its index; the next Search proposes it too, since it was
    // never searched.
    m_heldEndIndex = m_run.KeywordIndex;
    finishSearch();
}

void SearchSession::lookForPassedCheck()
{
    if (!m_heldForCheck) {
        m_checkPoll.stop();
        return;
    }
    if (m_lookPending && ++m_lookUnanswered < kLookRetryPolls)
        return;
    m_lookPending = true;
    m_lookUnanswered = 0;
    const quint64 serial = ++m_lookSerial;
    QPointer<SearchSession> self(this);
    m_source->fetchPage([self, serial](std::optional<PageView> page) {
        if (!self || self->m_lookSerial != serial)
            return;
        // The serial is still this look's, so the hold it was made for goes on.
        SearchSession *s = self.data();
        s->m_lookPending = false;
        // Still the check, a page on its way, or a page elsewhere the person
        // went to: the run keeps waiting.
        if (!page || isCheckPage(*page) || !isOnSearchHost(page->address, s->m_host))
            return;
        s->leaveCheckHold();
        emit s->statusChanged(QStringLiteral("安全验证已通过，继续搜索..."));
        emit s->checkPagePassed();
        // The usual pause, then the page shown is read as the page in hand.
        s->m_timer.setInterval(clampedPacing(s->options()) * 1000);
        s->m_timer.start();
    });
}

void SearchSession::checkWaitExpired()
{
    if (!m_heldForCheck)
        return;
    emit checkPageWaitExpired();
    finishHeldRun();
}

void SearchSession::listPageNumbers()
{
    if (m_run.PageLines.isEmpty())
        return;
    // The page's numbers reach the window in one batch, also when the scan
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
    scanPageLines(m_run.PageLines, m_run.MobilePrefixes, m_run.SeenNumbers, options().suppressRepeats,
                  [&](const QByteArray &number) {
                      listed.append(number);
                      ++m_run.FoundCount;
                  });
}

void SearchSession::stop()
{
    // The timer keeps running: the page being loaded is still read, and that
    // tick ends the run.
    m_run.StopRequested = true;
    emit statusChanged(QStringLiteral("终止搜索..."));
    emit busyChanged(false);
    // A run held by a check page has no page due: it ends now.
    if (m_heldForCheck)
        finishHeldRun();
}

void SearchSession::finishSearch()
{
    m_timer.stop();
    if (m_saveProgress)
        m_saveProgress();
    emit statusChanged(QStringLiteral("搜索已经结束!"));
    emit runFinished();
    emit busyChanged(false);
}
