#include "app/SearchCommands.h"

#include "app/ExclusionCommands.h"
#include "app/NumberListModel.h"
#include "app/NumberListView.h"
#include "app/RunProgressView.h"
#include "app/StatusPanels.h"
#include "app/TrayCommands.h"
#include "app/UnsavedList.h"
#include "base/AnsiText.h"
#include "base/Error.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/LocalAddress.h"
#include "platform/SpinEdit.h"
#include "platform/TrayIcon.h"
#include "search/SearchSession.h"
#include "search/StartPosition.h"

#include <QCheckBox>
#include <QDateTime>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace {

// "10分钟", or seconds where the wait is no whole number of minutes.
QString waitText(std::chrono::milliseconds wait)
{
    // The cast drops fractions: 90 seconds stays 90秒, since it is no whole number of minutes, and
    // 500 ms becomes 0, which the lower bound of 1 turns into 1秒.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    if (seconds >= 60 && seconds % 60 == 0)
        return QStringLiteral("%1分钟").arg(seconds / 60);
    return QStringLiteral("%1秒").arg(std::max<qint64>(seconds, 1));
}

// Beside the count of numbers listed.
QString excludedText(qint32 count)
{
    return QStringLiteral("已排除 %1 个").arg(count);
}

} // namespace

SearchCommands::SearchCommands(SearchSession *session, Controls controls, std::function<QByteArray()> localAddress,
                               std::function<void()> saveProgress, QObject *parent)
    : QObject(parent), m_session(session), m_controls(controls), m_localAddress(std::move(localAddress))
{
    setObjectName(QStringLiteral("searchCommands"));
    connectSession(std::move(saveProgress));
}

void SearchCommands::connectSession(std::function<void()> saveProgress)
{
    m_session->setOptionsReader([this] {
        SearchSession::Options o;
        // The boxes as their text stands: a number typed counts before
        // editing ends.
        o.pacingSeconds = spinEditNumber(m_controls.options.speed);
        o.pageLimit = spinEditNumber(m_controls.options.pageLimit);
        o.suppressRepeats = m_controls.options.dedupe->isChecked();
        o.autosave = m_controls.options.autosave->isChecked();
        o.completeRecognition = m_controls.options.complete && m_controls.options.complete->isChecked();
        return o;
    });
    m_session->setProgressSaver(std::move(saveProgress));
    m_session->setGuard([](const std::function<void()> &work) { runGuarded(work); });

    connect(m_session, &SearchSession::runStarted, this, [this] {
        m_controls.results->clear();
        m_controls.status->setPanelText(5, QStringLiteral("0"));
        m_controls.status->setPanelNote(5, m_session->hasExclusion() ? excludedText(0) : QString());
    });
    connect(m_session, &SearchSession::numbersExcluded, this,
            [this](qint32 count) { m_controls.status->setPanelNote(5, excludedText(count)); });
    connect(m_session, &SearchSession::busyChanged, this, [this](bool busy) {
        m_controls.searchButton->setEnabled(!busy);
        m_controls.importButton->setEnabled(!busy);
        m_controls.stopButton->setEnabled(busy);
    });
    connect(m_session, &SearchSession::keywordRequested, this,
            [this](qint32 number) { m_controls.status->setPanelText(3, QString::number(number)); });
    connect(m_session, &SearchSession::numbersListed, this, &SearchCommands::listNumbers);
    connect(m_session, &SearchSession::statusChanged, this, [this](const QString &text) { m_controls.status->setPanelText(6, text); });
    connect(m_session, &SearchSession::runFinished, this, [this] { m_controls.window->repaint(); });
    connect(m_session, &SearchSession::progressChanged, this, [this] {
        const RunProgress &progress = m_session->progress();
        if (m_controls.progress)
            m_controls.progress->showProgress(progress);
        if (m_controls.tray)
            m_controls.tray->showRunLine(progress.trayLine());
    });
    connect(m_session, &SearchSession::runStarted, this, [this] { m_endTold = false; });
    // Hidden in the tray, the window cannot show the sum: the icon does.
    connect(m_session, &SearchSession::runFinished, this, [this] {
        if (m_controls.tray && !m_controls.window->isVisible() && !std::exchange(m_endTold, true))
            m_controls.tray->icon()->showMessage(QStringLiteral("搜索已经结束!"), m_session->progress().summaryText());
    });

    // The run waits for the person: hidden in the tray, the window could not
    // say so, so the icon does.
    // The way back is offered exactly while the run is held.
    const auto offerWayBack = [this](bool offer) {
        if (m_controls.reopenButton)
            m_controls.reopenButton->setVisible(offer);
    };
    connect(m_session, &SearchSession::checkPageShown, this, [offerWayBack] { offerWayBack(true); });
    connect(m_session, &SearchSession::checkPagePassed, this, [offerWayBack] { offerWayBack(false); });
    connect(m_session, &SearchSession::runStarted, this, [offerWayBack] { offerWayBack(false); });
    connect(m_session, &SearchSession::runFinished, this, [offerWayBack] { offerWayBack(false); });
    // Said once a hold: when it begins while the window is hidden, or when
    // the window goes into the tray while the run is held.
    const auto tellHold = [this] {
        if (!m_controls.tray || m_controls.window->isVisible() || std::exchange(m_holdToldByTray, true))
            return;
        m_controls.tray->icon()->showMessage(QStringLiteral("搜索已暂停"),
                                             QStringLiteral("百度要求安全验证。请打开主程序，在右侧浏览器中完成验证，通过后搜索自动继续。"));
    };
    connect(m_session, &SearchSession::checkPageShown, this, [this, tellHold] {
        m_holdToldByTray = false;
        tellHold();
    });
    if (m_controls.tray)
        connect(m_controls.tray, &TrayCommands::hiddenToTray, this, [this, tellHold] {
            if (m_session->isHeldForCheck())
                tellHold();
        });
    connect(m_session, &SearchSession::checkPageWaitExpired, this, [this] {
        const QString text = QStringLiteral("百度安全验证在%1内没有完成，搜索已经终止。当前关键字的位置已经保存，下次搜索时可从这里继续。")
                                 .arg(waitText(m_session->checkPageWait()));
        if (m_controls.tray && !m_controls.window->isVisible())
            m_controls.tray->icon()->showMessage(QStringLiteral("搜索已终止"), text);
        // That balloon ends the run's news: a second one would replace it.
        m_endTold = true;
        // After the run has ended and saved its position, not in the middle of it.
        QTimer::singleShot(0, this, [this, text] { Dialogs::showWarning(m_controls.window, text); });
    });
}

void SearchCommands::startSearch()
{
    const QByteArray local = m_localAddress ? m_localAddress() : GetLocalIPAddress();
    if (local == "127.0.0.1") {
        Dialogs::showInformation(m_controls.window, QStringLiteral("您还没有连接到网上！"));
        return;
    }
    if (m_session->run().KeywordList.isEmpty())
        throw HarveloError(QStringLiteral("请先导入关键字列表文件"));

    // The run empties the list as it starts.
    if (m_controls.unsaved)
        m_controls.unsaved->askBeforeEmptying([this] { startAfterAsking(); });
    else
        startAfterAsking();
}

void SearchCommands::startAfterAsking()
{
    QString answer = QString::number(m_session->proposedStartPosition());
    if (!Dialogs::inputQuery(m_controls.window, QStringLiteral("搜索参数设置"), QStringLiteral("请输入关键字搜索断点位置        "), answer))
        return;
    const std::optional<qint32> position = ParseStartPosition(Ansi::fromUnicode(answer));
    if (!position)
        throw HarveloError(QStringLiteral("'%1' is not a valid integer value").arg(answer));
    if (m_session->acceptStartPosition(*position)) {
        Dialogs::showMessage(m_controls.window, QStringLiteral("搜索断点位置超过关键字文件行数！"));
        m_session->run().KeywordIndex = 0;
    }

    // The list as its files are now; a file that cannot be read stops the
    // start here, named. 搜索 is off while they are read (aside, the window
    // answering), so that it cannot start a second read.
    std::shared_ptr<const ExcludedNumbers> excluded;
    if (m_controls.exclusion) {
        m_controls.searchButton->setEnabled(false);
        const auto searchBack = qScopeGuard([this] { m_controls.searchButton->setEnabled(true); });
        excluded = m_controls.exclusion->readForRun();
    }
    m_session->setExclusion(std::move(excluded));

    m_controls.window->repaint();
    m_session->start();
}

void SearchCommands::stopSearch()
{
    m_session->stop();
}

void SearchCommands::reopenSearchPage()
{
    m_session->reopenHeldPage();
}

void SearchCommands::listNumbers(const QList<QByteArray> &numbers, qint32 foundCount)
{
    // Where the page's numbers were found: the page just read is the one
    // last asked for, and the offset has already moved on past it.
    const SearchRun &run = m_session->run();
    NumberSource source;
    source.keyword = m_session->keyword();
    source.page = std::max(run.PageOffset - 10, 0) / 10 + 1;
    source.address = run.PageUrl;
    source.foundAt = QDateTime::currentSecsSinceEpoch();
    // A page's rows arrive at once and the list scrolls once, to the page's
    // last row: a long list is laid out once a page, not once a number.
    m_controls.results->appendNumbers(numbers, source);
    m_controls.resultList->scrollToNewest();
    m_controls.status->setPanelText(5, QString::number(foundCount));
}
