#pragma once
// How far a search run has come, in figures a person reads at a glance: the
// keyword and the page in hand, the numbers found, the time left at the
// present pace, and at the end what the run did. The session keeps it up to
// date at every request and every page read; the window and the tray icon
// only show it.
//
// The time left counts the pages still to come at 速度 seconds a page: the
// rest of the keyword in hand (up to 页数, none once its last page has been
// read), then 页数 pages for every keyword after it. A keyword whose results
// run out sooner ends sooner, so the figure is an upper bound and is shown
// as "约". It is known only while pages are being read: held by the check
// page, stopping or halted, a run has no pace.
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

class RunProgress
{
public:
    enum class State {
        Idle,     // no run since the program started, or a halted run stopped
        Running,  // pages are asked for and read
        Held,     // the service's check page holds the run
        Stopping, // 终止 pressed: the page in hand is still read
        Halted,   // a step of the run failed; it stands until 终止 or 搜索
        Finished, // the run ended and its position was saved
    };

    // A run begins at the 0-based keyword `startIndex` of `keywordCount`;
    // its first page is read after `firstPageSeconds`.
    void start(qint32 startIndex, qint32 keywordCount, int firstPageSeconds);
    // The pace and the page limit as the boxes stand now.
    void setPace(int secondsPerPage, qint32 pageLimit);
    // Page `page` (1-based) of keyword `keywordNumber` (1-based in the list)
    // was asked for. Page 1 begins a keyword.
    void pageRequested(qint32 keywordNumber, qint32 page);
    // The page in hand was read; `lastPage`: the keyword has none after it.
    void pageRead(qint32 foundCount, bool lastPage);
    // The numbers the exclusion list left out so far; `active`: the run has
    // an exclusion list, and its sum says how many it left out.
    void setExcluded(qint32 excludedCount, bool active);
    void hold();
    void release();
    // 终止: a running run reads the page in hand and ends; a halted one has
    // no page due and is over at once.
    void stop();
    void halt();
    void finish(std::chrono::milliseconds taken);

    State state() const { return m_state; }
    // Whether a run goes on: pages to read, a check to pass or a last page due.
    bool isActive() const;
    qint32 keywordNumber() const { return m_keywordNumber; }
    qint32 keywordCount() const { return m_keywordCount; }
    qint32 page() const { return m_page; }
    // The pages of the keyword in hand: as many as were read once its last
    // page is known, else 页数 (or the page in hand, should 页数 have been
    // lowered below it).
    qint32 pageTotal() const;
    bool lastPageKnown() const { return m_lastPageKnown; }
    qint32 foundCount() const { return m_found; }
    qint32 excludedCount() const { return m_excluded; }
    bool excludes() const { return m_excludes; }
    qint32 pagesRead() const { return m_pagesRead; }
    qint32 keywordsRead() const { return m_keywordsRead; }
    std::chrono::milliseconds taken() const { return m_taken; }
    // Seconds left at the present pace; nothing when the run has no pace.
    std::optional<qint64> secondsLeft() const;
    // The share of the run's keywords done, 0 to 1, the keyword in hand by
    // its pages read.
    double fractionDone() const;

    // "关键字 12/300，第 3/76 页"
    QString positionText() const;
    // "剩余约 2 小时 10 分", "等待安全验证", "正在终止", "搜索中断"
    QString stateText() const;
    // "共搜索 3 个关键字、6 页，找到 8 个号码，用时 15 秒"; with an
    // exclusion list "…找到 8 个号码，已排除 2 个，用时 15 秒"
    QString summaryText() const;
    // The tray icon's one line, "搜索中 12/300 · 手机 845", empty when no run
    // goes on; at most 63 bytes of GBK, the most the tray takes.
    QString trayLine() const;
    // Everything in one line, for the tooltip.
    QString detailText() const;

private:
    State m_state = State::Idle;
    qint32 m_startIndex = 0;
    qint32 m_keywordCount = 0;
    int m_firstPageSeconds = 10;
    int m_pace = 5;
    qint32 m_pageLimit = 76;
    qint32 m_keywordNumber = 0;
    qint32 m_page = 0;
    qint32 m_pagesInKeyword = 0; // pages of the keyword in hand read
    bool m_lastPageKnown = false;
    qint32 m_found = 0;
    qint32 m_excluded = 0;
    bool m_excludes = false;
    qint32 m_pagesRead = 0;
    qint32 m_keywordsRead = 0;
    std::chrono::milliseconds m_taken{0};
};

// A time still to come, rounded as a person says it: "约 45 秒", "约 12 分",
// "约 2 小时 10 分", "约 3 天 4 小时".
QString approximateDuration(qint64 seconds);
// A time taken, to the second below an hour: "15 秒", "2 分 5 秒",
// "1 小时 2 分", "3 天 4 小时"; "不到 1 秒".
QString durationText(std::chrono::milliseconds taken);
