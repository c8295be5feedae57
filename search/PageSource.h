#pragma once
// What a search run needs of the browser, and no more: load an address, and
// hand back what the page shown says of itself: its address, its title and
// the rendered text of its body. The program uses the web engine; tests
// script it.
#include <QString>
#include <functional>
#include <optional>

// The page the browser shows at the moment it was read.
struct PageView
{
    QString address; // where the page came from, after any redirect
    QString title;
    QString text;    // the body's rendered text, blocks separated by CR LF
    // The blocks are separated by a bare LF instead (the web engine's own
    // form), made CR LF where the text is read: off the window's thread.
    bool lineFeeds = false;
};

class PageSource
{
public:
    virtual ~PageSource() = default;
    // Starts loading and returns at once.
    virtual void navigate(const QString &url) = 0;
    // The page shown, delivered later on the same thread; std::nullopt when
    // it has no document or no body.
    using PageCallback = std::function<void(std::optional<PageView>)>;
    virtual void fetchPage(PageCallback done) = 0;
    // Told, on the same thread, of every page that has finished loading,
    // with its address and title (its text is read with fetchPage), and
    // whether it is the load of the address last handed to navigate(), its
    // redirects included: not a load that a page's script or a person's
    // click started since. The handler replaces the previous one; a source
    // that cannot tell never calls it.
    using LoadedHandler = std::function<void(const QString &address, const QString &title, bool requested)>;
    virtual void setLoadedHandler(LoadedHandler handler) { (void)handler; }
    // The run has stopped waiting for the reads it asked for: they are
    // dropped, unanswered. Says why they went unanswered, and sees to it
    // that what failed to answer (a locked-up page process) does not serve
    // the next request.
    enum class Unanswered {
        BrowserSilent, // the browser did not answer at all
        PageArriving,  // the page was still arriving: part of it, then nothing
    };
    virtual Unanswered abandonReads() { return Unanswered::BrowserSilent; }
    // Why the page shown cannot be read, when the browser knows (its page
    // process ended, out of memory most often); empty otherwise.
    virtual QString unreadableReason() const { return {}; }
};
