#pragma once
// A page source for tests: remembers the addresses it was sent to and answers
// page reads with whatever the test has put up as the current page.
#include "search/PageSource.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

template<typename Base>
class Scripted : public Base
{
public:
    using PageCallback = PageSource::PageCallback;
    QList<QString> navigations;                 // every address, in order
    std::optional<QString> pageText = QString(); // nullopt: no document/body
    QString pageAddress = QStringLiteral("http://www.baidu.com/baidu?word=k"); // a result page's
    QString pageTitle = QStringLiteral("k_百度搜索");
    int fetches = 0;
    bool answerAsynchronously = false;           // deliver on the next event loop turn, as the engine does
    bool holdAnswers = false;                    // keep the callbacks for the test to answer
    QList<PageCallback> held;

    // The page the test has put up.
    std::optional<PageView> page() const
    {
        if (!pageText)
            return std::nullopt;
        return PageView{pageAddress, pageTitle, *pageText};
    }

    // The page put up, showing this text instead.
    PageView pageWith(const QString &text) const { return PageView{pageAddress, pageTitle, text}; }

    // Whether the page put up takes the address of every request, as a
    // quick browser's would; off, the page stays as the test put it up (a
    // service slow to answer, or a page elsewhere).
    bool followNavigations = true;
    // Called at each request, before it is noted: what the program had done by then.
    std::function<void(const QString &url)> navigating;
    void navigate(const QString &url) override
    {
        if (navigating)
            navigating(url);
        navigations.append(url);
        if (followNavigations)
            pageAddress = url;
    }
    void setLoadedHandler(PageSource::LoadedHandler handler) override { loaded = std::move(handler); }
    // The page put up has finished loading, as the browser would tell:
    // `requested`, as the load of the last request, or of a page the pane
    // went to on its own.
    void finishLoading(bool requested = true)
    {
        if (loaded)
            loaded(pageAddress, pageTitle, requested);
    }
    PageSource::LoadedHandler loaded;
    void fetchPage(PageCallback done) override
    {
        ++fetches;
        if (holdAnswers) {
            held.append(std::move(done));
            return;
        }
        if (!answerAsynchronously) {
            done(page());
            return;
        }
        QTimer::singleShot(0, [done = std::move(done), shown = page()] { done(shown); });
    }
};

using ScriptedPageSource = Scripted<PageSource>;
