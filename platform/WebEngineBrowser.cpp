// The embedded browser on Qt WebEngine.
#include "platform/Browser.h"

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

// The engine separates blocks with LF; the program's line rule expects the
// CR LF that Internet Explorer's control gives on Windows.
QString withCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    QChar previous;
    for (const QChar c : text) {
        if (c == u'\n' && previous != u'\r')
            out.append(u'\r');
        out.append(c);
        previous = c;
    }
    return out;
}

class WebEngineBrowser final : public BrowserAdapter
{
public:
    explicit WebEngineBrowser(QWidget *parent) : m_view(new QWebEngineView(parent)) {}

    QWidget *widget() override { return m_view; }

    void navigate(const QString &url) override
    {
        if (m_view)
            m_view->setUrl(QUrl(url, QUrl::TolerantMode));
    }

    void fetchBodyText(TextCallback done) override
    {
        if (!m_view) {
            done(std::nullopt);
            return;
        }
        // Run in the application's own script world, so a page's scripts
        // cannot stand in for the body's text.
        static const QString script = QStringLiteral(
            "(function () {"
            "  if (!document || !document.body) return null;"
            "  return String(document.body.outerText);"
            "})()");
        m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                      [done = std::move(done)](const QVariant &result) {
                                          if (result.typeId() != QMetaType::QString) {
                                              done(std::nullopt);
                                              return;
                                          }
                                          done(withCrLf(result.toString()));
                                      });
    }

private:
    // The panel owns the view; it may go first at shutdown.
    QPointer<QWebEngineView> m_view;
};

} // namespace

std::unique_ptr<BrowserAdapter> makeWebEngineBrowser(QWidget *parent)
{
    return std::make_unique<WebEngineBrowser>(parent);
}
