#include "app/ResultJournal.h"

#include "app/NumberListModel.h"
#include "app/StatusPanels.h"
#include "platform/Dialogs.h"
#include "search/SearchSession.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

ResultJournal::ResultJournal(const QString &path, Controls controls, QObject *parent)
    : QObject(parent), m_journal(path), m_controls(controls)
{
    setObjectName(QStringLiteral("resultJournal"));
    connect(m_controls.results, &NumberListModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { journalRows(first, last); });
    connect(m_controls.results, &NumberListModel::modelReset, this, &ResultJournal::emptied);
    connect(m_controls.session, &SearchSession::runStarted, this, [this] {
        ++m_run;
        rememberRestored();
    });
}

void ResultJournal::restore()
{
    ListJournal::Recovery recovery = m_journal.recover();
    const QString where = QDir::toNativeSeparators(m_journal.path());
    QString text;
    if (!recovery.numbers.isEmpty()) {
        SearchRun &run = m_controls.session->run();
        m_restoredForMemory = recovery.numbers;
        m_restoring = true;
        m_controls.results->appendNumbers(recovery.numbers, recovery.sources);
        m_restoring = false;
        run.FoundCount = qint32(recovery.numbers.size());
        m_controls.status->setPanelText(5, QString::number(run.FoundCount));
        text = QStringLiteral("已恢复上次未正常结束时的 %1 个号码").arg(recovery.numbers.size());
    }
    if (recovery.damagedLine > 0) {
        if (text.isEmpty())
            text = QStringLiteral("上次未正常结束时没有留下完整的号码");
        // The panel is narrow: file names only, both files sit beside the settings file.
        text += QStringLiteral("；号码日志第 %1 行起损坏，只恢复了此前的完整号码").arg(recovery.damagedLine);
        if (!recovery.damagedCopy.isEmpty())
            text += QStringLiteral("，原日志另存为 %1").arg(QFileInfo(recovery.damagedCopy).fileName());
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
    if (!text.isEmpty())
        m_controls.status->setPanelText(6, text);
}

void ResultJournal::rememberRestored()
{
    const QList<QByteArray> numbers = std::exchange(m_restoredForMemory, {});
    if (!m_controls.dedupe || !m_controls.dedupe->isChecked())
        return;
    SearchRun &run = m_controls.session->run();
    for (const QByteArray &number : numbers)
        run.SeenNumbers.admit(number, true);
}

void ResultJournal::endCleanly()
{
    m_ended = true;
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
    if (!m_ended && !m_journal.clear())
        reportFailure();
}

void ResultJournal::reportFailure()
{
    const QString where = QDir::toNativeSeparators(m_journal.path());
    const QString error = m_journal.errorString();
    m_controls.status->setPanelText(6, QStringLiteral("号码日志无法写入：%1；程序意外结束时列表将无法恢复").arg(error));
    if (m_runTold == m_run || m_boxDue)
        return;
    // Not in the middle of the page being listed: the box waits for the
    // tick to have asked for the next page, and the run goes on under it.
    m_boxDue = true;
    QTimer::singleShot(0, this, [this, where, error] {
        m_boxDue = false;
        m_runTold = m_run;
        Dialogs::showWarning(m_controls.window,
                             QStringLiteral("号码日志 %1 无法写入：%2。\n\n列表中的号码仍在，搜索照常进行；但程序若意外结束，"
                                            "没写入日志的号码将无法恢复。请及时点“保存”保存搜索结果。")
                                 .arg(where, error));
    });
}
