// Loading result pages in the browser and reading them back as lines.
#include "app/MainWindow.h"
#include "platform/AnsiText.h"
#include "platform/Error.h"
#include "platform/Guard.h"
#include "platform/SpinEdit.h"
#include "search/PageText.h"

#include <QPointer>
#include <QSpinBox>

void MainWindow::NavigateTo(const QByteArray &url)
{
    m_browser->navigate(Ansi::toUnicode(url));
}

void MainWindow::CapturePage(std::function<void()> then)
{
    // The timer is off while a page is read, so a second read for the same
    // run is never due before the text arrives. A restarted run reads its own
    // page even while the stopped run's read is still under way.
    const quint64 generation = m_runGeneration;
    if (m_captureInFlightFor == generation)
        return;
    m_captureInFlightFor = generation;
    QPointer<MainWindow> self(this);
    m_browser->fetchBodyText([self, generation, then = std::move(then)](std::optional<QString> text) {
        if (!self)
            return;
        MainWindow *w = self.data();
        if (w->m_captureInFlightFor == generation)
            w->m_captureInFlightFor.reset();
        // A page asked for by a run that has since been restarted belongs to
        // nobody: the new run reads its own page at its own tick.
        if (generation != w->m_runGeneration)
            return;
        runGuarded([&] {
            if (!text)
                throw HarveloError(QStringLiteral("无法读取搜索结果页面：浏览器中没有页面文档或页面正文"));
            QList<QByteArray> lines = splitPageText(Ansi::fromUnicode(*text));
            w->Run.HasNextPage = containsNextPageMarker(lines);
            if (pageLimitReached(w->Run.PageOffset, spinEditNumber(w->pageLimitBox)))
                w->Run.HasNextPage = false;
            w->Run.PageLines = std::move(lines);
            w->ExtractMobileNumbers();
            if (then)
                then();
        });
    });
}
