/*
 * Runs a merge on a worker thread while a small non-modal window reports on it. The two sides
 * share a set of atomic counters: the worker stores its stage and counts there, and a timer in the
 * window's thread polls them. Cancelling goes the other way, through a stop flag in the same
 * object. The result and the failure message are plain members, so they may be read only after
 * finished() has been emitted.
 */
#include "app/BackgroundMerge.h"

#include "base/Collation.h"
#include "base/Error.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <new>

namespace {

// The bar runs from 0 to this in each stage.
constexpr int BarSteps = 1000;

QString stageText(MergeStage stage)
{
    switch (stage) {
    case MergeStage::Reading: return QStringLiteral("正在读取数据文件...");
    case MergeStage::Sorting: return QStringLiteral("正在排序并去除重复行...");
    case MergeStage::Writing: return QStringLiteral("正在写入合并后的数据文件...");
    }
    return QString();
}

} // namespace

BackgroundMerge::BackgroundMerge(const QStringList &sources, const QString &output, QWidget *window)
    : QDialog(window, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_sources(sources),
      m_output(output)
{
    setObjectName(QStringLiteral("backgroundMerge"));
    setWindowTitle(QStringLiteral("合并数据文件"));
    setModal(false);
    auto *column = new QVBoxLayout(this);
    stageLabel = new QLabel(stageText(MergeStage::Reading), this);
    stageLabel->setObjectName(QStringLiteral("mergeStage"));
    column->addWidget(stageLabel);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("mergeProgress"));
    progressBar->setRange(0, BarSteps);
    progressBar->setValue(0);
    progressBar->setMinimumWidth(320);
    column->addWidget(progressBar);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("mergeCancel"));
    column->addWidget(cancelButton, 0, Qt::AlignRight);
    connect(cancelButton, &QPushButton::clicked, this, &BackgroundMerge::cancel);

    // Often enough that the bar moves smoothly, seldom enough to cost nothing.
    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &BackgroundMerge::showProgress);
}

BackgroundMerge::~BackgroundMerge()
{
    if (m_thread) {
        // The flag must be raised before the wait, or the wait would last for the whole merge. The
        // thread uses this object's members, so it has to end before they are destroyed.
        m_progress.stop = true;
        m_thread->wait();
        delete m_thread;
    }
}

void BackgroundMerge::start()
{
    // The merging thread touches nothing but the paths, its own result and
    // the progress counters; the window reads those once it has ended.
    m_thread = QThread::create([this] {
        // An exception leaving the thread's function would end the program, so failures are kept
        // as text for the window's thread.
        try {
            m_result = MergeDataFiles(m_sources, m_output, UserCollation(), &m_progress);
        } catch (const HarveloError &error) {
            m_failure = error.message();
        } catch (const std::bad_alloc &) {
            m_failure = QStringLiteral("Out of memory");
        }
    });
    // With this object as context, the handler runs in the window's thread, where widgets may be
    // touched.
    connect(m_thread, &QThread::finished, this, [this] {
        m_timer->stop();
        showProgress();
        hide();
        emit finished();
    });
    m_timer->start();
    show();
    m_thread->start();
}

void BackgroundMerge::cancel()
{
    m_progress.stop = true;
    cancelButton->setEnabled(false);
}

bool BackgroundMerge::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void BackgroundMerge::reject()
{
    // The base class is not called, so the window stays up until the thread has ended.
    cancel();
}

void BackgroundMerge::showProgress()
{
    const auto stage = MergeStage(m_progress.stage.load(std::memory_order_relaxed));
    const qint64 total = m_progress.total.load(std::memory_order_relaxed);
    const qint64 done = m_progress.done.load(std::memory_order_relaxed);
    stageLabel->setText(stageText(stage));
    // The counters are loaded one by one, so an old count can meet a new, smaller total; the cap
    // keeps the bar within range. 500 of 2000 gives 250, and a total of 0 gives 0 instead of a
    // division by zero.
    progressBar->setValue(total > 0 ? int(std::min<qint64>(done, total) * BarSteps / total) : 0);
}
