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
};

// The web engine view; parent owns the widget.
std::unique_ptr<BrowserAdapter> makeWebEngineBrowser(QWidget *parent);
