#pragma once
// The hold on a run that the search service answered with its check page.
// While it lasts the run requests nothing and reads nothing; the hold looks
// at the page the pane shows, every second and at once whenever a page has
// loaded, one look at a time, until the pane shows the held search again
// (the person passed the check) or the wait is over.
//
// Only the held search ends the hold. From the check page a person can
// reach the service's home page or search something else; read as the page
// in hand, such a page would move the run on and the held keyword's pages
// would never be asked for. Any page but the held search keeps the run held
// and is said to be elsewhere, so the window can offer the way back.
#include "search/PageSource.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QByteArrayView>
#include <chrono>
#include <optional>

// The request the check page came instead of.
struct HeldRequest
{
    QString address;      // the request's address, as it was asked for
    QByteArray keyword;   // GBK, as the request carries it (trimmed and limited)
    qint32 pageOffset = 0;
};

// Whether the address shows the held search: the held request's own address
// (the service sends the pane back there once the check is passed), or a
// result page on the search host whose query asks for the held keyword at
// the held page offset, as the service writes its own addresses ("/s?wd=",
// the keyword in GBK or UTF-8).
bool showsHeldSearch(const QString &address, const HeldRequest &held, QByteArrayView searchHost);

class CheckHold : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultWait{10 * 60 * 1000};
    static constexpr std::chrono::milliseconds PollInterval{1000};

    explicit CheckHold(PageSource *source, QObject *parent = nullptr);

    void setWait(std::chrono::milliseconds wait) { m_deadline.setInterval(wait); }
    std::chrono::milliseconds wait() const { return m_deadline.intervalAsDuration(); }
    const QTimer &deadline() const { return m_deadline; }

    // The run is held for this request from now on.
    void begin(HeldRequest request, QByteArray searchHost);
    // The run no longer waits: a look still out answers for nobody.
    void end();
    bool isHeld() const { return m_held; }
    const HeldRequest &request() const { return m_request; }

    // A page has finished loading in the pane: look at it now. A look still
    // out was likely lost with the page it was sent to, so it is given up.
    void pageLoaded();

    // What the pane shows while the run is held.
    enum class Shown {
        CheckPage, // the check, still to be passed
        Elsewhere, // a page other than the held search
    };

signals:
    // The pane shows the held search again; the hold has ended.
    void passed();
    // Nobody passed the check within the wait; the hold has ended.
    void expired();
    // A look found the run still held, the pane showing something else than
    // it did at the last look (the hold begins on the check page).
    void stillHeld(CheckHold::Shown shown);

private:
    void look();
    void judge(const std::optional<PageView> &page);

    PageSource *m_source;
    bool m_held = false;
    HeldRequest m_request;
    QByteArray m_host;
    QTimer m_deadline;
    QTimer m_poll; // a child, for a test to step it poll by poll
    // Looks are numbered; only the latest one's answer counts.
    quint64 m_lookSerial = 0;
    bool m_lookOut = false;
    int m_pollsUnanswered = 0;
    Shown m_lastShown = Shown::CheckPage;
};
