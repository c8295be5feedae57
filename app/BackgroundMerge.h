#pragma once
// 合并 on a thread of its own: the window (and a search run, and the tray)
// keeps answering while big files are merged. A small window shows how far
// the merge has come, with 取消, which stops it at once and leaves the output
// file as it was.
#include "files/Merge.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

class BackgroundMerge : public QDialog
{
    Q_OBJECT

public:
    // Shown beside `window`, which owns it; start() begins the merge.
    BackgroundMerge(const QStringList &sources, const QString &output, QWidget *window);
    // A merge still running is told to stop and waited for: the program
    // may end while one runs, and the output then stays as it was.
    ~BackgroundMerge() override;

    void start();
    // Stops the merge (the 取消 button and closing this window do this).
    void cancel();
    bool isRunning() const;

    // After finished(): what the merge did, and the message of what failed
    // in it (empty when nothing did).
    const MergeResult &result() const { return m_result; }
    const QString &failure() const { return m_failure; }

    QProgressBar *progressBar = nullptr;
    QLabel *stageLabel = nullptr;
    QPushButton *cancelButton = nullptr;

signals:
    void finished();

protected:
    void reject() override; // Esc and the close box cancel

private:
    // Read by the window's timer while the merging thread writes.
    class Progress : public MergeObserver
    {
    public:
        bool cancelled() const override { return stop.load(std::memory_order_relaxed); }
        void progress(MergeStage s, qint64 d, qint64 t) override
        {
            total.store(t, std::memory_order_relaxed);
            done.store(d, std::memory_order_relaxed);
            stage.store(int(s), std::memory_order_relaxed);
        }
        std::atomic<bool> stop{false};
        std::atomic<int> stage{int(MergeStage::Reading)};
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{0};
    };

    void showProgress();

    QStringList m_sources;
    QString m_output;
    Progress m_progress;
    MergeResult m_result;
    QString m_failure;
    QThread *m_thread = nullptr;
    QTimer *m_timer = nullptr;
};
