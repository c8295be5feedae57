#pragma once
// What the window takes from the system, handed in so tests can replace it.
#include "platform/AddressOpener.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class BrowserAdapter;
class QWidget;

struct WindowEnvironment
{
    // The embedded browser; by default the web engine.
    std::function<std::unique_ptr<BrowserAdapter>(QWidget *parent)> makeBrowser;
    // The connectivity test's address lookup; by default GetLocalIPAddress.
    std::function<QByteArray()> localAddress;
    // The executable's folder and its file name as the program's home system
    // knows it (for the settings file); by default the running executable's.
    QString exeDir;
    QString exeFileName;
    // Hands web and mail addresses to the desktop; by default openWithDesktop.
    AddressOpener openAddress;
    // Where the settings file goes when the executable's folder cannot take
    // it (an installed program); empty keeps it beside the executable.
    QString userConfigDir;
    // Whether the result list keeps its journal beside the settings file
    // and comes back from it after an end that was no 退出. The program
    // does; a window built for a test does only when the test asks.
    bool keepListJournal = false;
    // Whether a page's text is turned into lines and numbers on a thread of
    // its own, so that a page of tens of megabytes never holds the window.
    // The program does, and so do tests with the real browser; a window
    // whose pages a test feeds by hand reads them within the tick.
    bool readPagesAside = false;

    static WindowEnvironment system();
};
