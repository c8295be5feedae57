// The main window's search commands: Search and Stop, and the search
// session's news turned into list rows, status panels and button states.
#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "app/NumberListView.h"
#include "app/TrayCommands.h"
#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Guard.h"
#include "platform/LocalAddress.h"
#include "platform/SpinEdit.h"
#include "platform/TrayIcon.h"
#include "search/StartPosition.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

namespace {

// "10分钟", or seconds where the wait is no whole number of minutes.
QString waitText(std::chrono::milliseconds wait)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
    if (seconds >= 60 && seconds % 60 == 0)
        return QStringLiteral("%1分钟").arg(seconds / 60);
    return QStringLiteral("%1秒").arg(std::max<qint64>(seconds, 1));
}

} // namespace

void MainWindow::connectSearchSession()
{
    session->setOptionsReader([this] {
        SearchSession::Options o;
        // The boxes as their text stands: a number typed counts before
        // editing ends.
        o.pacingSeconds = spinEditNumber(speedBox);
        o.pageLimit = spinEditNumber(pageLimitBox);
        o.suppressRepeats = dedupeBox->isChecked();
        o.autosave = autosaveBox->isChecked();
        return o;
    });
    session->setProgressSaver([this] { saveProgress(); });
    session->setGuard([](const std::function<void()> &work) { runGuarded(work); });

    connect(session, &SearchSession::runStarted, this, [this] {
        resultModel->clear();
        setPanelText(5, QStringLiteral("0"));
    });
    connect(session, &SearchSession::busyChanged, this, [this](bool busy) {
        searchButton->setEnabled(!busy);
        importButton->setEnabled(!busy);
        stopButton->setEnabled(busy);
    });
    connect(session, &SearchSession::keywordRequested, this,
            [this](qint32 number) { setPanelText(3, QString::number(number)); });
    connect(session, &SearchSession::numbersListed, this, &MainWindow::listNumbers);
    connect(session, &SearchSession::statusChanged, this, [this](const QString &text) { setPanelText(6, text); });
    connect(session, &SearchSession::runFinished, this, [this] { repaint(); });

    // The run waits for the person: hidden in the tray, the window could not
    // say so, so the icon does.
    connect(session, &SearchSession::checkPageShown, this, [this] {
        if (tray && !isVisible())
            tray->icon()->showMessage(QStringLiteral("搜索已暂停"),
                                      QStringLiteral("百度要求安全验证。请打开主程序，在右侧浏览器中完成验证，通过后搜索自动继续。"));
    });
    connect(session, &SearchSession::checkPageWaitExpired, this, [this] {
        const QString text = QStringLiteral("百度安全验证在%1内没有完成，搜索已经终止。当前关键字的位置已经保存，下次搜索时可从这里继续。")
                                 .arg(waitText(session->checkPageWait()));
        if (tray && !isVisible())
            tray->icon()->showMessage(QStringLiteral("搜索已终止"), text);
        // After the run has ended and saved its position, not in the middle of it.
        QTimer::singleShot(0, this, [this, text] { Dialogs::showWarning(this, text); });
    });
}

void MainWindow::startSearch()
{
    const QByteArray local = m_env.localAddress ? m_env.localAddress() : GetLocalIPAddress();
    if (local == "127.0.0.1") {
        Dialogs::showInformation(this, QStringLiteral("您还没有连接到网上！"));
        return;
    }
    if (run().KeywordList.isEmpty())
        throw HarveloError(QStringLiteral("请先导入关键字列表文件"));

    QString answer = QString::number(session->proposedStartPosition());
    if (!Dialogs::inputQuery(this, QStringLiteral("搜索参数设置"), QStringLiteral("请输入关键字搜索断点位置        "), answer))
        return;
    const std::optional<qint32> position = ParseStartPosition(Ansi::fromUnicode(answer));
    if (!position)
        throw HarveloError(QStringLiteral("'%1' is not a valid integer value").arg(answer));
    if (session->acceptStartPosition(*position)) {
        Dialogs::showMessage(this, QStringLiteral("搜索断点位置超过关键字文件行数！"));
        run().KeywordIndex = 0;
    }

    repaint();
    session->start();
}

void MainWindow::stopSearch()
{
    session->stop();
}

void MainWindow::listNumbers(const QList<QByteArray> &numbers, qint32 foundCount)
{
    // A page's rows arrive at once and the list scrolls once, to the page's
    // last row: a long list is laid out once a page, not once a number.
    resultModel->appendNumbers(numbers);
    resultList->scrollTo(resultModel->index(resultModel->count() - 1));
    setPanelText(5, QString::number(foundCount));
}
