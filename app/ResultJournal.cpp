#include "app/ResultJournal.h"

#include "app/NumberListModel.h"
#include "app/StatusPanels.h"
#include "platform/Dialogs.h"
#include "search/SearchSession.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

ResultJournal::ResultJournal(const QString &path, Controls controls, QObject *parent)
    : QObject(parent), m_journal(path), m_controls(controls)
{
    setObjectName(QStringLiteral("resultJournal"));
    connect(m_controls.results, &NumberListModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { journalRows(first, last); });
    connect(m_controls.results, &NumberListModel::modelAboutToBeReset, this, &ResultJournal::keepRestoredForMemory);
    connect(m_controls.results, &NumberListModel::modelReset, this, &ResultJournal::emptied);
    connect(m_controls.session, &SearchSession::runStarted, this, [this] {
        ++m_run;
        rememberRestored();
    });
}

ResultJournal::~ResultJournal()
{
    if (m_reader) {
        m_cancel.store(true);
        m_batchRoom.release(2);
        m_reader->wait();
    }
}

void ResultJournal::restore()
{
    m_restoring = true;
    emit restoringChanged(true);
    // A journal of a piece or less (some 30,000 numbers) is read at once,
    // in the few milliseconds it takes: the window opens with its list, as
    // it always has.
    if (QFileInfo(m_journal.path()).size() <= ListJournal::PieceBytes) {
        const ListJournal::Recovery recovery = m_journal.recover(
            [this](QByteArray packed, NumberSources sources, qint64 bytesRead, qint64 size) {
                listRestored(packed, sources, bytesRead, size);
            });
        restoreEnded(recovery);
        return;
    }
    m_reader.reset(QThread::create([this] {
        ListJournal::Recovery recovery = m_journal.recover(
            [this](QByteArray packed, NumberSources sources, qint64 bytesRead, qint64 size) {
                while (!m_batchRoom.tryAcquire(1, 100))
                    if (m_cancel.load())
                        return;
                if (m_cancel.load())
                    return;
                QMetaObject::invokeMethod(
                    this,
                    [this, packed = std::move(packed), sources = std::move(sources), bytesRead, size] {
                        m_batchRoom.release();
                        listRestored(packed, sources, bytesRead, size);
                    },
                    Qt::QueuedConnection);
            },
            &m_cancel);
        if (!m_cancel.load())
            QMetaObject::invokeMethod(
                this, [this, recovery = std::move(recovery)] { restoreEnded(recovery); }, Qt::QueuedConnection);
    }));
    m_reader->setObjectName(QStringLiteral("journalReader"));
    // Once the window's first turn of events has run (its map asked of the
    // display server): the reading never delays the window's coming up.
    QTimer::singleShot(0, this, [this] {
        if (m_reader)
            m_reader->start();
    });
}

void ResultJournal::listRestored(const QByteArray &packed, const NumberSources &sources, qint64 bytesRead, qint64 size)
{
    m_controls.results->appendPacked(packed, JournalReader::NumberLength, sources);
    m_restoredRows = m_controls.results->count();
    m_memoryDue = true;
    m_controls.session->run().FoundCount = m_restoredRows;
    m_controls.status->setPanelText(5, QString::number(m_restoredRows));
    const int percent = size > 0 ? int(bytesRead * 100 / size) : 100;
    m_controls.status->setPanelText(
        6, QStringLiteral("正在恢复上次未正常结束时的号码：已恢复 %1 个（%2%）").arg(m_restoredRows).arg(percent));
}

void ResultJournal::restoreEnded(const ListJournal::Recovery &recovery)
{
    if (m_reader) {
        m_reader->wait();
        m_reader.reset();
    }
    m_restoring = false;
#ifdef __GLIBC__
    // The batches of a big journal went through the heap on their way to
    // the list; what they leave free there goes back to the system rather
    // than stay with the program for as long as it runs.
    malloc_trim(0);
#endif
    const QString where = QDir::toNativeSeparators(m_journal.path());
    QString text;
    if (m_restoredRows > 0) {
        SearchRun &run = m_controls.session->run();
        run.FoundCount = m_restoredRows;
        m_controls.status->setPanelText(5, QString::number(run.FoundCount));
        text = QStringLiteral("已恢复上次未正常结束时的 %1 个号码").arg(m_restoredRows);
    }
    if (recovery.damagedLine > 0) {
        if (text.isEmpty())
            text = QStringLiteral("上次未正常结束时没有留下完整的号码");
        // The panel is narrow: file names only, both files sit beside the settings file.
        text += QStringLiteral("；号码日志第 %1 行起损坏，只恢复了此前的完整号码").arg(recovery.damagedLine);
        if (!recovery.damagedCopy.isEmpty())
            text += (recovery.damagedCopyIsPart ? QStringLiteral("，损坏部分另存为 %1") : QStringLiteral("，原日志另存为 %1"))
                        .arg(QFileInfo(recovery.damagedCopy).fileName());
    }
    if (!m_journal.displacedFrom().isEmpty()) {
        // Left as it stands: it may be a link to the user's own file, or
        // something another user put there. File names only, as above.
        if (!text.isEmpty())
            text += QStringLiteral("；");
        // Where the numbers go comes first: the panel cuts what does not fit.
        const QString found = QStringLiteral("%1 是%2，没有改动它")
                                  .arg(QFileInfo(m_journal.displacedFrom()).fileName(), m_journal.foundThere());
        if (m_journal.path() != m_journal.displacedFrom())
            text += QStringLiteral("号码日志改记在 %1：%2").arg(QFileInfo(m_journal.path()).fileName(), found);
        else
            text += QStringLiteral("号码日志 ") + found;
    }
    if (!recovery.error.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("；");
        text += QStringLiteral("号码日志 %1 无法读取或修复：%2").arg(where, recovery.error);
    }
    // The count shown on the way is replaced by what came back (rows were
    // listed whenever it was shown).
    if (!text.isEmpty())
        m_controls.status->setPanelText(6, text);
    emit restoringChanged(false);
}

void ResultJournal::keepRestoredForMemory()
{
    // The list is about to be emptied before the run that remembers them.
    if (!m_memoryDue || !m_restoredPacked.isEmpty())
        return;
    const int rows = std::min(m_restoredRows, m_controls.results->count());
    m_restoredPacked.reserve(qsizetype(rows) * JournalReader::NumberLength);
    for (int row = 0; row < rows; ++row)
        m_restoredPacked.append(m_controls.results->numberView(row));
}

void ResultJournal::rememberRestored()
{
    if (!std::exchange(m_memoryDue, false))
        return;
    const QByteArray packed = std::exchange(m_restoredPacked, {});
    if (!m_controls.dedupe || !m_controls.dedupe->isChecked())
        return;
    SearchRun &run = m_controls.session->run();
    if (!packed.isEmpty()) {
        for (qsizetype at = 0; at + JournalReader::NumberLength <= packed.size(); at += JournalReader::NumberLength)
            run.SeenNumbers.admit(QByteArrayView(packed.constData() + at, JournalReader::NumberLength), true);
        return;
    }
    const int rows = std::min(m_restoredRows, m_controls.results->count());
    for (int row = 0; row < rows; ++row)
        run.SeenNumbers.admit(m_controls.results->numberView(row), true);
}

void ResultJournal::endCleanly()
{
    m_ended = true;
    // A journal not read to its end yet holds numbers the list does not
    // show: it stays, and the next start gives them all back.
    if (m_reader)
        return;
    m_journal.discard();
}

void ResultJournal::journalRows(int first, int last)
{
    if (m_restoring || m_ended)
        return;
    // One write for the rows, whatever sources they have (a page's share one).
    const NumberSources &sources = m_controls.results->sources();
    QByteArray lines;
    QList<QByteArray> numbers;
    int row = first;
    while (row <= last) {
        const qint32 run = sources.runOf(row);
        const int end = run < 0 ? last + 1 : std::min(last + 1, int(sources.runEndRow(run)));
        numbers.clear();
        for (; row < end; ++row)
            numbers.append(m_controls.results->numberAt(row));
        lines.append(JournalLines(numbers, run < 0 ? NumberSource() : sources.runSource(run)));
    }
    if (!m_journal.appendLines(lines))
        reportFailure();
}

void ResultJournal::emptied()
{
    // Nothing empties the list while the journal is read (whatever would
    // waits); were it to, the journal keeps what it holds.
    if (m_reader)
        return;
    if (!m_ended && !m_journal.clear())
        reportFailure();
}

void ResultJournal::reportFailure()
{
    const QString where = QDir::toNativeSeparators(m_journal.path());
    const QString error = m_journal.errorString();
    m_controls.status->setPanelText(6, QStringLiteral("号码日志无法写入：%1；程序意外结束时列表将无法恢复").arg(error));
    // m_runTold starts at the largest quint64 and m_run at 0, so a failure before the first run is
    // told too. m_boxDue covers the time between scheduling the box and showing it, when m_runTold
    // is not yet set.
    if (m_runTold == m_run || m_boxDue)
        return;
    // Not in the middle of the page being listed: the box waits for the
    // tick to have asked for the next page, and the run goes on under it.
    m_boxDue = true;
    // The texts are captured by value, since the locals are gone when the timer fires.
    QTimer::singleShot(0, this, [this, where, error] {
        m_boxDue = false;
        // Marked as told before the box opens: the box runs its own event loop, and further
        // failures of this run arriving meanwhile must not queue another.
        m_runTold = m_run;
        Dialogs::showWarning(m_controls.window,
                             QStringLiteral("号码日志 %1 无法写入：%2。\n\n列表中的号码仍在，搜索照常进行；但程序若意外结束，"
                                            "没写入日志的号码将无法恢复。请及时点“保存”保存搜索结果。")
                                 .arg(where, error));
    });
}
