#pragma once
// A browser for tests: remembers the addresses it was sent to and answers
// text requests with whatever the test has put up as the current page.
#include "platform/Browser.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <optional>

class ScriptedBrowser : public BrowserAdapter
{
public:
    QList<QString> navigations;                 // every address, in order
    std::optional<QString> pageText = QString(); // nullopt: no document/body
    int fetches = 0;
    bool answerAsynchronously = false;           // deliver on the next event loop turn, as the engine does
    bool holdAnswers = false;                    // keep the callbacks for the test to answer
    QList<TextCallback> held;

    QWidget *widget() override { return nullptr; }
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

// A WindowEnvironment whose browser is a ScriptedBrowser the test keeps a pointer to.
#include "app/MainWindow.h"
#include <QTemporaryDir>
inline WindowEnvironment scriptedEnvironment(ScriptedBrowser *&browser, const QString &exeDir,
                                           QByteArray localAddress = QByteArrayLiteral("192.168.1.20"))
{
    WindowEnvironment env;
    env.makeBrowser = [&browser](QWidget *) {
        auto b = std::make_unique<ScriptedBrowser>();
        browser = b.get();
        return std::unique_ptr<BrowserAdapter>(std::move(b));
    };
    env.localAddress = [localAddress] { return localAddress; };
    env.exeDir = exeDir;
    env.exeFileName = QStringLiteral("harvelo.exe");
    return env;
}
