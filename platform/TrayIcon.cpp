#include "platform/TrayIcon.h"

#include "base/AnsiText.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace {
constexpr int MaxToolTipBytes = 63;
}

QString trayToolTip(const QString &text)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is one character and one "?" in the code page.
        const qsizetype length = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        bytes += Ansi::fromUnicode(QStringView(text).mid(end, length)).size();
        if (bytes > MaxToolTipBytes)
            break;
        end += length;
    }
    return text.left(end);
}

TrayIcon::TrayIcon(const QIcon &icon, const QString &tooltip, QMenu *menu, QObject *parent)
    : QObject(parent), m_icon(new QSystemTrayIcon(icon, this))
{
    m_icon->setToolTip(trayToolTip(tooltip));
    m_icon->setContextMenu(menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked();
    });
    // Where there is no notification area yet, Qt puts the icon up as soon
    // as one appears (and again after the area is restarted).
    m_icon->show();
}

TrayIcon::~TrayIcon()
{
    m_icon->hide();
}

QString TrayIcon::toolTip() const
{
    return m_icon->toolTip();
}

void TrayIcon::setToolTip(const QString &tooltip)
{
    m_icon->setToolTip(trayToolTip(tooltip));
}

void TrayIcon::showMessage(const QString &title, const QString &text)
{
    m_icon->showMessage(title, text, QSystemTrayIcon::Information);
    emit messageShown(title, text);
}

bool TrayIcon::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}
