#include "app/ExclusionCommands.h"

#include "app/BusyCursor.h"
#include "app/ExclusionListDialog.h"
#include "app/WorkAside.h"
#include "base/Error.h"
#include "base/SystemFile.h"
#include "files/ExclusionList.h"
#include "files/Settings.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"

#include <QFileInfo>
#include <QScopeGuard>

ExclusionCommands::ExclusionCommands(QWidget *window, std::function<QString()> settingsPath, QObject *parent)
    : QObject(parent), m_window(window), m_settingsPath(std::move(settingsPath))
{
    setObjectName(QStringLiteral("exclusionCommands"));
}

void ExclusionCommands::loadSettings()
{
    const QString path = m_settingsPath();
    m_files = SystemFile::isRegularOrMissing(path) ? ReadExclusionFileList(path) : QStringList();
}

void ExclusionCommands::store()
{
    WriteExclusionFileList(m_settingsPath(), m_files);
}

void ExclusionCommands::addFiles(const QStringList &files)
{
    const QStringList before = m_files;
    for (const QString &file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        bool known = false;
        for (const QString &listed : std::as_const(m_files))
            known = known || SystemFile::sameFile(listed, path);
        if (!known)
            m_files.append(path);
    }
    if (m_files == before)
        return;
    try {
        store();
    } catch (...) {
        // Not kept, not in force: the list stays as the file has it.
        m_files = before;
        throw;
    }
}

void ExclusionCommands::removeFiles(const QStringList &files)
{
    const QStringList before = m_files;
    for (const QString &file : files)
        m_files.removeAll(file);
    if (m_files == before)
        return;
    try {
        store();
    } catch (...) {
        m_files = before;
        throw;
    }
}

void ExclusionCommands::showDialog()
{
    if (!m_dialog) {
        m_dialog = new ExclusionListDialog(m_window);
        connect(m_dialog, &ExclusionListDialog::addRequested, this, [this] { runGuarded([this] { chooseFiles(); }); });
        connect(m_dialog, &ExclusionListDialog::removeRequested, this, [this](const QStringList &files) {
            runGuarded([&] {
                const auto show = qScopeGuard([this] { showCounts(); });
                removeFiles(files);
            });
        });
    }
    showCounts();
    // Modal, as the builder is: a running search goes on meanwhile, and reads
    // the list as it stood when it started.
    m_dialog->exec();
}

void ExclusionCommands::chooseFiles()
{
    QStringList chosen;
    if (!Dialogs::getOpenFileNames(m_dialog, QStringLiteral("选择排除名单文件"), QString(), m_lastChosen,
                                   QStringLiteral("号码文件(*.txt *.csv)|*.txt;*.csv|所有文件(*.*)|*.*"),
                                   QStringLiteral("txt"), chosen))
        return;
    m_lastChosen = chosen.first();
    const auto show = qScopeGuard([this] { showCounts(); });
    addFiles(chosen);
}

void ExclusionCommands::showCounts()
{
    QList<ExclusionListDialog::Row> rows;
    {
        // A file of a million numbers takes a tenth of a second or so.
        const BusyCursor busy;
        const QStringList files = m_files;
        runWorkAside([&rows, &files] {
            // A file that cannot be read is said in its row: the others
            // still count.
            for (const QString &file : files) {
                const ExclusionFileCount counted = CountExclusionFile(file);
                ExclusionListDialog::Row row{file, std::nullopt, counted.failure};
                if (counted.failure.isEmpty())
                    row.count = counted.count;
                rows.append(row);
            }
        });
    }
    m_dialog->setRows(rows);
}

std::shared_ptr<const ExcludedNumbers> ExclusionCommands::readForRun()
{
    if (m_files.isEmpty())
        return nullptr;
    auto numbers = std::make_shared<ExcludedNumbers>();
    const BusyCursor busy;
    const QStringList files = m_files;
    runWorkAside([&numbers, &files] { *numbers = ReadExclusionFiles(files).numbers; });
    return numbers;
}
