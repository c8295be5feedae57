#pragma once
// The application-starting cursor (an arrow with a small hourglass) for as
// long as a command that holds the window works; the normal cursor returns
// on every way out of it, failures included.
#include <QApplication>
#include <QCursor>

class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
