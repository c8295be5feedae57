/*
 * Turns address text into a URL for Qt's desktop services.
 */
#include "platform/AddressOpener.h"

#include <QDesktopServices>
#include <QUrl>

void openWithDesktop(const QString &address)
{
    // Tolerant parsing accepts stray spaces and percent signs.
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}
