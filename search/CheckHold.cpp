#include "search/CheckHold.h"

#include "base/AnsiText.h"
#include "search/CheckPage.h"

#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

namespace {

// Polls a look may go unanswered before it is made again: the page it was
// sent to may have been replaced under it, and its answer lost.
constexpr int LookRetryPolls = 10;

// A query value as bytes: "+" is a space, "%XX" a byte.
QByteArray queryBytes(QByteArray value)
{
    value.replace('+', ' ');
    return QByteArray::fromPercentEncoding(value);
}

} // namespace

bool showsHeldSearch(const QString &address, const HeldRequest &held, QByteArrayView searchHost)
{
    const QUrl shown(address, QUrl::TolerantMode);
    if (!shown.isValid() || shown.host().isEmpty())
        return false;
    if (!held.address.isEmpty() && shown == QUrl(held.address, QUrl::TolerantMode))
        return true;
    if (!isOnSearchHost(address, searchHost))
        return false;
    std::optional<QByteArray> word;
    std::optional<QByteArray> offset;
    for (const QByteArray &pair : shown.query(QUrl::FullyEncoded).toLatin1().split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        if (!word && (key == "word" || key == "wd"))
            word = queryBytes(value);
        else if (!offset && key == "pn")
            offset = value;
    }
    if (!word)
        return false;
    // The first page's address may leave its offset out.
    bool number = true;
    const qint32 pageOffset = offset ? offset->toInt(&number) : 0;
    if (!number || pageOffset != held.pageOffset)
        return false;
    if (*word == held.keyword)
        return true;
    // The service writes its own addresses in UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(*word);
    return !utf8.hasError() && text == Ansi::toUnicode(held.keyword);
}

CheckHold::CheckHold(PageSource *source, QObject *parent) : QObject(parent), m_source(source), m_poll(this)
{
    m_deadline.setObjectName(QStringLiteral("checkPageDeadline"));
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(DefaultWait);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        end();
        emit expired();
    });
    m_poll.setObjectName(QStringLiteral("checkPagePoll"));
    m_poll.setInterval(PollInterval);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        // One look at a time; a look that has not answered for a while is
        // taken for lost and made again.
        if (m_lookOut && ++m_pollsUnanswered < LookRetryPolls)
            return;
        look();
    });
}

void CheckHold::begin(HeldRequest request, QByteArray searchHost)
{
    end();
    m_held = true;
    m_request = std::move(request);
    m_host = std::move(searchHost);
    m_lastShown = Shown::CheckPage;
    m_deadline.start();
    m_poll.start();
}

void CheckHold::end()
{
    m_held = false;
    m_deadline.stop();
    m_poll.stop();
    // A look made for this hold answers for nobody, not even for a later hold.
    ++m_lookSerial;
    m_lookOut = false;
}

void CheckHold::pageLoaded()
{
    if (m_held)
        look();
}

void CheckHold::look()
{
    m_lookOut = true;
    m_pollsUnanswered = 0;
    const quint64 serial = ++m_lookSerial;
    QPointer<CheckHold> self(this);
    m_source->fetchPage([self, serial](std::optional<PageView> page) {
        if (!self || self->m_lookSerial != serial)
            return;
        self->m_lookOut = false;
        self->judge(page);
    });
}

void CheckHold::judge(const std::optional<PageView> &page)
{
    // No document yet: a page on its way, looked at when it has loaded.
    if (!page)
        return;
    Shown shown = Shown::Elsewhere;
    if (isCheckPage(*page)) {
        shown = Shown::CheckPage;
    } else if (showsHeldSearch(page->address, m_request, m_host)) {
        end();
        emit passed();
        return;
    }
    if (shown == m_lastShown)
        return;
    m_lastShown = shown;
    emit stillHeld(shown);
}
