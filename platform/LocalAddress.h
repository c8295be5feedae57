#pragma once
#include <QByteArray>

// The local host's address in dotted form, possibly empty: the connectivity
// test of the Search command refuses a run when this is "127.0.0.1".
QByteArray GetLocalIPAddress();
