#pragma once
// A page source for tests: remembers the addresses it was sent to and answers
// text requests with whatever the test has put up as the current page.
#include "search/PageSource.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <optional>

template<typename Base>
class Scripted : public Base
{
public:
    using TextCallback = PageSource::TextCallback;
    QList<QString> navigations;                 // every address, in order
    std::optional<QString> pageText = QString(); // nullopt: no document/body
    int fetches = 0;
    bool answerAsynchronously = false;           // deliver on the next event loop turn, as the engine does
    bool holdAnswers = false;                    // keep the callbacks for the test to answer
    QList<TextCallback> held;

    void navigate(const QString &url) override { navigations.append(url); }
    void fetchBodyText(TextCallback done) override
    {
        ++fetches;
        if (holdAnswers) {
            held.append(std::move(done));
            return;
        }
        if (!answerAsynchronously) {
            done(pageText);
            return;
        }
        auto text = pageText;
        QTimer::singleShot(0, [done = std::move(done), text] { done(text); });
    }
};

using ScriptedPageSource = Scripted<PageSource>;
