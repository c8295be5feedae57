#pragma once
// The embedded browser: a page source that also has a widget to show the
// pages in.
#include "search/PageSource.h"

#include <memory>

class QWidget;

class BrowserAdapter : public PageSource
{
public:
    // The widget that shows the pages (may be null for a scripted browser).
    virtual QWidget *widget() = 0;
    // Starts the browser engine if it has not started: before the widget is
    // first shown, which would start it anyway. Loading or reading a page
    // starts it too; the web engine otherwise starts once its pane has
    // first painted, so the window does not wait for it.
    virtual void prepare() {}
};

// The web engine view; parent owns the widget.
std::unique_ptr<BrowserAdapter> makeWebEngineBrowser(QWidget *parent);
