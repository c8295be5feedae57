#pragma once
#include <QByteArray>
#include <QList>

// The local host's address in dotted form, possibly empty: the connectivity
// test of the Search command refuses a run when this is "127.0.0.1".
QByteArray GetLocalIPAddress();

// The decision behind it, apart from the system calls: the last IPv4 address
// the host-name lookup gave wins. Where every one of them is a loopback
// address (common on Linux, where the host name maps to 127.0.x.1 whatever
// the network does), the last IPv4 address of an interface that is up and
// not loopback is the answer, if there is one.
QByteArray chooseLocalAddress(const QList<QByteArray> &lookupAddresses, const QList<QByteArray> &interfaceAddresses);
