#pragma once
// What the program needs of the embedded browser, and no more: load an
// address, and hand back the rendered text of the page's body. Tests script
// it; the program uses the web engine.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

class BrowserAdapter
{
public:
    virtual ~BrowserAdapter() = default;
    // The widget that shows the pages (may be null for a scripted browser).
    virtual QWidget *widget() = 0;
    // Starts loading and returns at once.
    virtual void navigate(const QString &url) = 0;
    // The body's rendered text, block elements separated by CR LF, delivered
    // later on the GUI thread; std::nullopt when the page has no document or
    // no body.
    using TextCallback = std::function<void(std::optional<QString>)>;
    virtual void fetchBodyText(TextCallback done) = 0;
};

// The web engine view; parent owns the widget.
std::unique_ptr<BrowserAdapter> makeWebEngineBrowser(QWidget *parent);
