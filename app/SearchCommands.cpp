// The main window's search commands: Search, the paced page requests, Stop,
// the end of a run, and reading each page into the result list.
#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Guard.h"
#include "platform/LocalAddress.h"
#include "platform/SpinEdit.h"
#include "search/NumberScan.h"
#include "search/PageText.h"
#include "search/RequestUrl.h"
#include "search/StartPosition.h"

#include <QCheckBox>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {
// Pacing seconds as the box shows them at the tick. A Qt timer of 0 ms would
// fire without pause and hammer the service, so the value is held to the
// box's own range here too.
constexpr int kMinPacing = 1;
constexpr int kMaxPacing = 1000;
constexpr int kFirstPageMs = 10000;
constexpr int kAutosaveSeconds = 600;
} // namespace

void MainWindow::startSearchCommand()
{
    StartSearch();
}

void MainWindow::stopSearchCommand()
{
    Stop();
}

void MainWindow::StartSearch()
{
    const QByteArray local = m_env.localAddress ? m_env.localAddress() : GetLocalIPAddress();
    if (local == "127.0.0.1") {
        Dialogs::showInformation(this, QStringLiteral("您还没有连接到网上！"));
        return;
    }
    if (Run.KeywordList.isEmpty())
        throw HarveloError(QStringLiteral("请先导入关键字列表文件"));

    QString answer = QString::number(Run.KeywordIndex);
    if (!Dialogs::inputQuery(this, QStringLiteral("搜索参数设置"), QStringLiteral("请输入关键字搜索断点位置        "), answer))
        return;
    const std::optional<qint32> position = ParseStartPosition(Ansi::fromUnicode(answer));
    if (!position)
        throw HarveloError(QStringLiteral("'%1' is not a valid integer value").arg(answer));
    Run.KeywordIndex = *position;
    if (Run.KeywordIndex < 0)
        Run.KeywordIndex = 0;
    if (Run.KeywordIndex != 0 && Run.KeywordIndex >= Run.KeywordList.size()) {
        Dialogs::showMessage(this, QStringLiteral("搜索断点位置超过关键字文件行数！"));
        Run.KeywordIndex = 0;
    }

    repaint();
    resultModel->clear();

    // From here on a page still being read for an earlier run is stale.
    ++m_runGeneration;
    Run.MobilePrefixes = standardMobilePrefixes();
    beginKeyword();

    Run.PageOffset = 0;
    Run.StopRequested = false;
    Run.HasNextPage = true;
    Run.FoundCount = 0;
    resultModel->clear();
    Run.PageLines.clear();

    searchButton->setEnabled(false);
    importButton->setEnabled(false);
    stopButton->setEnabled(true);

    // Changing the interval restarts a timer still running from a stopped run.
    pacingTimer->setInterval(kFirstPageMs);
    Run.ElapsedSeconds = 0;
    setPanelText(5, QStringLiteral("0"));
    setPanelText(6, QStringLiteral("启动搜索请稍候..."));

    try {
        RequestPage();
    } catch (const std::exception &) {
        // The first tick reads whatever the browser then shows.
    }
}

void MainWindow::beginKeyword()
{
    const QByteArray keyword = TrimKeyword(Run.KeywordList.at(Run.KeywordIndex));
    const QByteArray encoded = UrlEncodeKeyword(keyword);
    ++Run.KeywordIndex;
    Run.BaseUrl = MakeBaseUrl(SearchHost, encoded);
}

void MainWindow::RequestPage()
{
    if (!Run.HasNextPage || Run.StopRequested) {
        FinishSearch();
        return;
    }
    requestCurrentPage();
}

void MainWindow::requestCurrentPage()
{
    Run.PageUrl = MakePageUrl(Run.BaseUrl, Run.PageOffset);
    Run.PageOffset += 10;
    setPanelText(3, QString::number(Run.KeywordIndex));
    try {
        NavigateTo(Run.PageUrl);
    } catch (const std::exception &) {
        // A failed request shows up as whatever page the next tick reads.
    }
    if (!pacingTimer->isActive())
        pacingTimer->start();
}

void MainWindow::onPacingTick()
{
    setPanelText(6, QStringLiteral("正在搜索..."));
    pacingTimer->stop();

    const int pacing = std::clamp(spinEditNumber(speedBox), kMinPacing, kMaxPacing);
    Run.ElapsedSeconds += pacing;
    if (Run.ElapsedSeconds >= kAutosaveSeconds) {
        Run.ElapsedSeconds = 0;
        if (autosaveBox->isChecked())
            saveProgress();
    }
    pacingTimer->setInterval(pacing * 1000);
    ProcessResultPage();
}

void MainWindow::ProcessResultPage()
{
    CapturePage([this] {
        if (Run.HasNextPage) {
            if (Run.StopRequested)
                FinishSearch();
            else
                requestCurrentPage();
            return;
        }
        Run.PageOffset = 0;
        if (Run.KeywordIndex >= Run.KeywordList.size() || Run.StopRequested) {
            FinishSearch();
            return;
        }
        Run.MobilePrefixes[0] = QByteArrayLiteral("13");
        Run.MobilePrefixes[1] = QByteArrayLiteral("15");
        beginKeyword();
        requestCurrentPage();
    });
}

void MainWindow::Stop()
{
    // The timer keeps running: the page being loaded is still read, and that
    // tick ends the run.
    Run.StopRequested = true;
    setPanelText(6, QStringLiteral("终止搜索..."));
    searchButton->setEnabled(true);
    importButton->setEnabled(true);
    stopButton->setEnabled(false);
}

void MainWindow::FinishSearch()
{
    pacingTimer->stop();
    saveProgress();
    setPanelText(6, QStringLiteral("搜索已经结束!"));
    repaint();
    searchButton->setEnabled(true);
    importButton->setEnabled(true);
    stopButton->setEnabled(false);
}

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

void MainWindow::ExtractMobileNumbers()
{
    if (Run.PageLines.isEmpty())
        return;

    // The list is not repainted while a page is listed, and it is scrolled
    // once, to the page's last row, when the page is done (also when the
    // scan fails half-way: the rows listed so far stay). Nothing is drawn in
    // between, so the user sees the same as with a scroll after every row,
    // while a list of 100,000 rows is laid out once per page instead of once
    // per number.
    struct PageListing
    {
        QTreeView *view;
        NumberListModel *model;
        int rowsBefore;
        ~PageListing()
        {
            if (model->count() > rowsBefore)
                view->scrollTo(model->index(model->count() - 1));
            view->setUpdatesEnabled(true);
        }
    } listing{resultList, resultModel, resultModel->count()};
    resultList->setUpdatesEnabled(false);

    scanPageLines(Run.PageLines, Run.MobilePrefixes, Run.SeenNumbers, dedupeBox->isChecked(),
                  [this](const QByteArray &number) {
                      resultModel->appendNumber(number);
                      ++Run.FoundCount;
                      setPanelText(5, QString::number(Run.FoundCount));
                  });
}
