#pragma once
// Keeps the result list's journal in step with the list: the rows a page
// adds are journaled as they are inserted (before the run asks for the next
// page, since the session lists a page's numbers before it requests the
// next), emptying the list empties the journal, and a 退出 removes it. At
// start-up a journal left by an end that was no 退出 gives the list back;
// the run that resumes with 去重 ticked remembers its numbers as repeats. The window only says what the
// journal reports; the file's rules live in files/ListJournal.
#include "files/ListJournal.h"

#include <QObject>
#include <QSemaphore>
#include <QString>

#include <atomic>
#include <memory>

class NumberListModel;
class QCheckBox;
class QThread;
class QWidget;
class SearchSession;
class StatusPanels;

class ResultJournal : public QObject
{
    Q_OBJECT

public:
    struct Controls
    {
        QWidget *window = nullptr; // the message box's owner
        NumberListModel *results = nullptr;
        StatusPanels *status = nullptr;
        SearchSession *session = nullptr;
        QCheckBox *dedupe = nullptr; // 去重
    };

    ResultJournal(const QString &path, Controls controls, QObject *parent);
    // A restore still on its way is stopped; the journal keeps it all.
    ~ResultJournal() override;

    // Gives back the list a crash, a kill or a power cut left in the journal
    // and says so; call once, with the list still empty. The journal is read
    // aside and the list fills batch by batch, the status bar counting, so
    // that a journal of millions of numbers never holds the window;
    // restoringChanged() tells when it begins and ends.
    void restore();
    bool isRestoring() const { return m_restoring; }
    // The program ends by 退出: it starts empty next time.
    void endCleanly();

    const ListJournal &journal() const { return m_journal; }

signals:
    // While restoring, whatever would act on the whole list (搜索, 导入,
    // 保存, sorting) waits: the list is not whole yet.
    void restoringChanged(bool restoring);

private:
    void listRestored(const QByteArray &packed, const NumberSources &sources, qint64 bytesRead, qint64 size);
    void restoreEnded(const ListJournal::Recovery &recovery);
    void keepRestoredForMemory();
    void journalRows(int first, int last);
    void rememberRestored();
    void emptied();
    void reportFailure();

    ListJournal m_journal;
    Controls m_controls;
    bool m_restoring = false;
    // The numbers given back, for the repeat memory of the first run: they
    // were in it before the end only if 去重 was ticked, so they go in only
    // if it is when the run resumes (with 去重 off every number is listed).
    // They are read from the list's first rows; only when the list is
    // emptied first are they kept aside, packed.
    qint32 m_restoredRows = 0;
    bool m_memoryDue = false;
    QByteArray m_restoredPacked;
    std::unique_ptr<QThread> m_reader;
    std::atomic<bool> m_cancel{false};
    // Batches read but not listed yet: the reader waits rather than pile
    // up a journal of gigabytes in the window's queue.
    QSemaphore m_batchRoom{2};
    bool m_ended = false;
    // Runs are counted so that a journal that cannot be written is put in a
    // message box once per run, not once per page.
    quint64 m_run = 0;
    quint64 m_runTold = ~quint64(0);
    bool m_boxDue = false;
};
