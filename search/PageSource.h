#pragma once
// What a search run needs of the browser, and no more: load an address, and
// hand back the rendered text of the page's body. The program uses the web
// engine; tests script it.
#include <QString>
#include <functional>
#include <optional>

class PageSource
{
public:
    virtual ~PageSource() = default;
    // Starts loading and returns at once.
    virtual void navigate(const QString &url) = 0;
    // The body's rendered text, block elements separated by CR LF, delivered
    // later on the same thread; std::nullopt when the page has no document or
    // no body.
    using TextCallback = std::function<void(std::optional<QString>)>;
    virtual void fetchBodyText(TextCallback done) = 0;
};
