#include "search/RunProgress.h"

#include <algorithm>

namespace {

constexpr qint64 Minute = 60;
constexpr qint64 Hour = 60 * Minute;
constexpr qint64 Day = 24 * Hour;

// "3 天 4 小时", "2 小时", the smaller unit left out when it is 0.
QString twoUnits(qint64 big, const QString &bigUnit, qint64 small, const QString &smallUnit)
{
    if (small == 0)
        return QStringLiteral("%1 %2").arg(big).arg(bigUnit);
    return QStringLiteral("%1 %2 %3 %4").arg(big).arg(bigUnit).arg(small).arg(smallUnit);
}

} // namespace

QString approximateDuration(qint64 seconds)
{
    if (seconds < Minute)
        return QStringLiteral("约 %1 秒").arg(std::max<qint64>(seconds, 1));
    // To the nearest minute, and the nearest hour past a day: a figure that
    // moves by the second would only look precise.
    const qint64 minutes = (seconds + Minute / 2) / Minute;
    if (minutes < 60)
        return QStringLiteral("约 %1 分").arg(minutes);
    if (minutes < 24 * 60)
        return QStringLiteral("约 ") + twoUnits(minutes / 60, QStringLiteral("小时"), minutes % 60, QStringLiteral("分"));
    const qint64 hours = (seconds + Hour / 2) / Hour;
    return QStringLiteral("约 ") + twoUnits(hours / 24, QStringLiteral("天"), hours % 24, QStringLiteral("小时"));
}

QString durationText(std::chrono::milliseconds taken)
{
    const qint64 seconds = (std::max<qint64>(taken.count(), 0) + 500) / 1000;
    if (seconds == 0)
        return QStringLiteral("不到 1 秒");
    if (seconds < Minute)
        return QStringLiteral("%1 秒").arg(seconds);
    if (seconds < Hour)
        return twoUnits(seconds / Minute, QStringLiteral("分"), seconds % Minute, QStringLiteral("秒"));
    if (seconds < Day)
        return twoUnits(seconds / Hour, QStringLiteral("小时"), seconds % Hour / Minute, QStringLiteral("分"));
    return twoUnits(seconds / Day, QStringLiteral("天"), seconds % Day / Hour, QStringLiteral("小时"));
}

void RunProgress::start(qint32 startIndex, qint32 keywordCount, int firstPageSeconds)
{
    const int pace = m_pace;
    const qint32 limit = m_pageLimit;
    *this = RunProgress();
    m_pace = pace;
    m_pageLimit = limit;
    m_state = State::Running;
    m_keywordCount = std::max(keywordCount, 0);
    m_startIndex = std::clamp(startIndex, 0, m_keywordCount);
    m_firstPageSeconds = firstPageSeconds;
}

void RunProgress::setPace(int secondsPerPage, qint32 pageLimit)
{
    m_pace = std::max(secondsPerPage, 1);
    // A limit typed as 0 or less still reads one page a keyword.
    m_pageLimit = std::max(pageLimit, 1);
}

void RunProgress::pageRequested(qint32 keywordNumber, qint32 page)
{
    if (page <= 1 || keywordNumber != m_keywordNumber) {
        m_pagesInKeyword = 0;
        m_lastPageKnown = false;
    }
    m_keywordNumber = keywordNumber;
    m_page = std::max(page, 1);
}

void RunProgress::pageRead(qint32 foundCount, bool lastPage)
{
    if (m_pagesInKeyword == 0)
        ++m_keywordsRead;
    m_pagesInKeyword = m_page;
    ++m_pagesRead;
    m_found = foundCount;
    m_lastPageKnown = lastPage;
}

void RunProgress::hold()
{
    if (m_state == State::Running || m_state == State::Stopping)
        m_state = State::Held;
}

void RunProgress::release()
{
    if (m_state == State::Held)
        m_state = State::Running;
}

void RunProgress::stop()
{
    if (m_state == State::Running)
        m_state = State::Stopping;
    else if (m_state == State::Halted)
        m_state = State::Idle;
}

void RunProgress::halt()
{
    if (m_state == State::Running || m_state == State::Stopping || m_state == State::Held)
        m_state = State::Halted;
}

void RunProgress::finish(std::chrono::milliseconds taken)
{
    m_state = State::Finished;
    m_taken = taken;
}

bool RunProgress::isActive() const
{
    return m_state != State::Idle && m_state != State::Finished;
}

qint32 RunProgress::pageTotal() const
{
    if (m_lastPageKnown)
        return m_pagesInKeyword;
    return std::max(m_pageLimit, m_page);
}

std::optional<qint64> RunProgress::secondsLeft() const
{
    if (m_state != State::Running)
        return std::nullopt;
    qint64 pages = 0;
    if (m_keywordNumber == 0) {
        pages = qint64(m_keywordCount - m_startIndex) * m_pageLimit;
    } else {
        if (!m_lastPageKnown)
            pages = pageTotal() - m_pagesInKeyword;
        pages += qint64(std::max(m_keywordCount - m_keywordNumber, 0)) * m_pageLimit;
    }
    qint64 seconds = pages * m_pace;
    // The first page of a run has its own wait.
    if (m_pagesRead == 0 && pages > 0)
        seconds += m_firstPageSeconds - m_pace;
    return std::max<qint64>(seconds, 0);
}

double RunProgress::fractionDone() const
{
    const qint32 keywords = m_keywordCount - m_startIndex;
    if (keywords <= 0 || m_keywordNumber == 0)
        return 0.0;
    const double inHand = m_lastPageKnown ? 1.0 : double(m_pagesInKeyword) / pageTotal();
    const double done = (m_keywordNumber - 1 - m_startIndex) + inHand;
    return std::clamp(done / keywords, 0.0, 1.0);
}

QString RunProgress::positionText() const
{
    return QStringLiteral("关键字 %1/%2，第 %3/%4 页").arg(m_keywordNumber).arg(m_keywordCount).arg(m_page).arg(pageTotal());
}

QString RunProgress::stateText() const
{
    switch (m_state) {
    case State::Running: {
        const qint64 left = secondsLeft().value_or(0);
        return left == 0 ? QStringLiteral("即将完成") : QStringLiteral("剩余") + approximateDuration(left);
    }
    case State::Held:
        return QStringLiteral("等待安全验证");
    case State::Stopping:
        return QStringLiteral("正在终止");
    case State::Halted:
        return QStringLiteral("搜索中断");
    case State::Finished:
        return QStringLiteral("搜索已经结束");
    case State::Idle:
        break;
    }
    return {};
}

void RunProgress::setExcluded(qint32 excludedCount, bool active)
{
    m_excluded = excludedCount;
    m_excludes = active;
}

QString RunProgress::summaryText() const
{
    const QString taken = durationText(m_taken);
    // "用时 15 秒", but "用时不到 1 秒".
    const QString spacing = taken.front().isDigit() ? QStringLiteral(" ") : QString();
    const QString excluded = m_excludes ? QStringLiteral("，已排除 %1 个").arg(m_excluded) : QString();
    return QStringLiteral("共搜索 %1 个关键字、%2 页，找到 %3 个号码%4，用时%5%6")
        .arg(m_keywordsRead)
        .arg(m_pagesRead)
        .arg(m_found)
        .arg(excluded, spacing, taken);
}

QString RunProgress::trayLine() const
{
    QString state;
    switch (m_state) {
    case State::Running:
        state = QStringLiteral("搜索中");
        break;
    case State::Held:
    case State::Stopping:
    case State::Halted:
        state = stateText();
        break;
    case State::Idle:
    case State::Finished:
        return {};
    }
    return QStringLiteral("%1 %2/%3 · 手机 %4").arg(state).arg(m_keywordNumber).arg(m_keywordCount).arg(m_found);
}

QString RunProgress::detailText() const
{
    switch (m_state) {
    case State::Idle:
        return {};
    case State::Finished:
        return summaryText();
    default:
        break;
    }
    const std::optional<qint64> left = secondsLeft();
    QString text = positionText() + QStringLiteral(" · 手机 %1 · 剩余时间").arg(m_found)
                   + (left ? approximateDuration(*left) : QStringLiteral(" —"));
    if (m_state != State::Running)
        text = stateText() + QStringLiteral(" · ") + text;
    return text;
}
