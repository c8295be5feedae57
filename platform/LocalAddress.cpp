/*
 * Gathers IPv4 addresses from the host-name lookup and the network interfaces, then passes both
 * lists to chooseLocalAddress, which makes no system calls. A failed lookup returns empty before
 * any interface is read.
 */
#include "platform/LocalAddress.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

QByteArray chooseLocalAddress(const QList<QByteArray> &lookupAddresses, const QList<QByteArray> &interfaceAddresses)
{
    // Interfaces stand in only for loopback answers: an empty lookup gives an empty result even
    // when they have entries.
    if (lookupAddresses.isEmpty())
        return {};
    bool allLoopback = true;
    for (const QByteArray &a : lookupAddresses) {
        if (!QHostAddress(QString::fromLatin1(a)).isLoopback())
            allLoopback = false;
    }
    // A lookup of one loopback address with interfaces A and B gives B; with no interfaces the
    // loopback address itself is returned.
    if (allLoopback && !interfaceAddresses.isEmpty())
        return interfaceAddresses.last();
    return lookupAddresses.last();
}

QByteArray GetLocalIPAddress()
{
    // Windows Sockets hands the host name over in a 64-byte buffer.
    const QString hostName = QHostInfo::localHostName().left(63);
    const QHostInfo info = QHostInfo::fromName(hostName);
    if (info.error() != QHostInfo::NoError)
        return {};

    QList<QByteArray> lookup;
    // A host name with only IPv6 addresses leaves this list empty, and so the result.
    for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            lookup.append(a.toString().toLatin1());
    }

    QList<QByteArray> interfaces;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                interfaces.append(a.toString().toLatin1());
        }
    }
    return chooseLocalAddress(lookup, interfaces);
}
