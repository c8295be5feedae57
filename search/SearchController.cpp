// The search run: Search, the paced page requests, Stop and the end of a run.
#include "app/MainWindow.h"
#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/LocalAddress.h"
#include "platform/SpinEdit.h"
#include "search/NumberScan.h"
#include "search/RequestUrl.h"
#include "search/StartPosition.h"

#include "app/NumberListModel.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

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
