#include "app/FileCommands.h"

#include "app/BackgroundMerge.h"
#include "app/BusyCursor.h"
#include "app/KeywordBuilderDialog.h"
#include "app/NumberListModel.h"
#include "app/StatusPanels.h"
#include "app/UnsavedList.h"
#include "app/WorkAside.h"
#include "base/AnsiText.h"
#include "base/Error.h"
#include "base/SystemFile.h"
#include "files/ListJournal.h"
#include "files/Merge.h"
#include "files/ResultCsv.h"
#include "files/ResultWorkbook.h"
#include "search/NumberHome.h"
#include "files/Settings.h"
#include "files/SettingsLocation.h"
#include "files/TextLines.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/SpinEdit.h"
#include "search/SearchSession.h"

#include <QCheckBox>
#include <QDir>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <vector>

FileCommands::FileCommands(WindowEnvironment env, SearchSession *session, Controls controls, QObject *parent)
    : QObject(parent), m_env(std::move(env)), m_session(session), m_controls(controls)
{
    setObjectName(QStringLiteral("fileCommands"));
}

FileCommands::~FileCommands()
{
    m_saving.waitForFinished();
}

bool FileCommands::listSaved() const
{
    return m_controls.results->count() == 0 || (m_everSaved && m_controls.results->revision() == m_savedRevision);
}

QString FileCommands::settingsFilePath() const
{
    return SettingsFilePath(m_env.exeDir, Ansi::toUnicode(m_session->run().SettingsFileName), m_env.userConfigDir);
}

QString FileCommands::journalFilePath() const
{
    return QFileInfo(settingsFilePath()).absoluteDir().filePath(
        Ansi::toUnicode(ListJournalFileName(m_session->run().SettingsFileName)));
}

void FileCommands::importKeywords()
{
    QString chosen;
    if (!Dialogs::getOpenFileName(m_controls.window, QStringLiteral("导入关键字列表文件"), m_env.exeDir, lastImportedFile,
                                  QStringLiteral("Text files(*.txt)|*.txt|All files(*.*)|*.*"), QStringLiteral("txt"),
                                  chosen))
        return;

    // The path shows while the file is read.
    const QString shownBefore = m_controls.keywordFile->text();
    m_controls.keywordFile->setText(QDir::toNativeSeparators(chosen));
    m_controls.window->repaint();

    // One read for the count and the lines: a file read twice may have
    // changed in between, and a FIFO gives its data only once. A file that
    // cannot be read, or is refused, changes nothing: the box shows the file
    // the list came from again, since 进程 writes the box's path as the
    // list's file, and the count and the list stay as they were.
    auto showBefore = qScopeGuard([&] { m_controls.keywordFile->setText(shownBefore); });
    KeywordFile file;
    {
        // A list of a million keywords takes a few hundred milliseconds to
        // read; the window answers meanwhile.
        BusyCursor busy;
        QList<QToolButton *> switchedOff;
        for (QToolButton *button : m_controls.offWhileImporting)
            if (button && button->isEnabled()) {
                button->setEnabled(false);
                switchedOff.append(button);
            }
        const auto switchOn = qScopeGuard([&switchedOff] {
            for (QToolButton *button : switchedOff)
                button->setEnabled(true);
        });
        runWorkAside([&file, &chosen] { file = ReadKeywordFile(chosen); });
    }
    // The new list empties the result list: numbers not yet saved are
    // asked about first, and 取消 leaves everything as it was. Until the
    // list is taken, the box names the file the list still comes from.
    showBefore.dismiss();
    m_controls.keywordFile->setText(shownBefore);
    auto adopt = [this, chosen, file = std::make_shared<KeywordFile>(std::move(file))] {
        m_controls.keywordFile->setText(QDir::toNativeSeparators(chosen));
        lastImportedFile = chosen;
        m_controls.status->setPanelText(1, QString::number(file->count));
        if (file->fromUtf8)
            m_controls.status->setPanelText(6, QStringLiteral("已按 UTF-8 读取关键字文件"));
        m_session->run().KeywordList = std::move(file->lines);
        m_controls.results->clear();
        // The count beside "手机：" is the list's, never that of rows gone.
        m_session->run().FoundCount = 0;
        m_controls.status->setPanelText(5, QStringLiteral("0"));
    };
    if (m_controls.unsaved)
        m_controls.unsaved->askBeforeEmptying(adopt);
    else
        adopt();
}

bool FileCommands::saveResults(const RowFilter &keep, const std::function<void()> &saved)
{
    if (isSaving()) {
        Dialogs::showInformation(m_controls.window, QStringLiteral("上一次保存还在写入文件，请等它完成后再保存"));
        return false;
    }
    // The program's own files sit in the folder the dialog may open in, and
    // look like any list: saved over, the journal would lose where each
    // number was found and the settings file its keys. Refused in the
    // dialog, before it asks whether to replace them, and again here.
    const auto refusal = [this](const QString &path) {
        if (SystemFile::sameFile(path, journalFilePath()))
            return QStringLiteral("%1 是本程序的号码日志文件，不能用来保存搜索结果，请另选文件名")
                .arg(QDir::toNativeSeparators(path));
        if (SystemFile::sameFile(path, settingsFilePath()))
            return QStringLiteral("%1 是本程序的设置文件，不能用来保存搜索结果，请另选文件名")
                .arg(QDir::toNativeSeparators(path));
        return QString();
    };
    QString path;
    const QString title = keep ? QStringLiteral("所选地区的号码保存为") : QStringLiteral("搜索结果保存为");
    if (!Dialogs::getSaveFileName(m_controls.window, title, QString(), QString(),
                                  QStringLiteral("Text files(*.txt)|*.txt|CSV 文件(*.csv)|*.csv|"
                                                 "Excel 工作簿(*.xlsx)|*.xlsx|All files(*.*)|*.*"),
                                  QStringLiteral("txt"), path, refusal))
        return false;
    if (const QString why = refusal(path); !why.isEmpty())
        throw HarveloError(why);
    // Said at once, not after the writing aside began; the writers look
    // again before they write.
    RefuseIrregularOutput(path);
    // The name says what the file holds: a ".csv" or ".xlsx" gets the rows
    // with their sources, anything else the numbers alone, as always.
    enum class Format { Text, Csv, Workbook };
    const Format format = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)    ? Format::Csv
                          : path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? Format::Workbook
                                                                                        : Format::Text;

    // Written aside from a copy of the rows as they are now: a run may add
    // rows meanwhile and an import empty the list, and a million rows take
    // the writer a second or more, which the window would otherwise stand
    // still for. The copy is the numbers' bytes and a few bytes a row.
    struct Job
    {
        NumberRows rows;
        NumberSources sources;
    };
    auto job = std::make_shared<Job>();
    job->rows = m_controls.results->snapshot();
    if (keep) {
        // Some rows only: the rows chosen, with their sources, are saved as
        // a list of their own would be. Each row asked once: the filter may
        // look up every number's home.
        std::vector<bool> kept(std::size_t(job->rows.size()));
        NumberRows chosen;
        for (qsizetype row = 0; row < job->rows.size(); ++row)
            if ((kept[std::size_t(row)] = keep(qint32(row))))
                chosen.append(job->rows.at(row));
        if (format != Format::Text)
            job->sources = ChosenSources(m_controls.results->sources(),
                                         [&kept](qint32 row) { return kept[std::size_t(row)]; });
        job->rows = std::move(chosen);
    } else if (format != Format::Text) {
        job->sources = m_controls.results->sources().copy();
    }
    // A save of some regions leaves the rest of the list as unsaved as it was.
    const bool wholeList = !keep;
    const UnsavedList::SavePoint written =
        m_controls.unsaved && wholeList ? m_controls.unsaved->savePoint() : UnsavedList::SavePoint();
    const quint64 revision = m_controls.results->revision();
    const qsizetype rows = job->rows.size();
    NumberHome *homes = NumberHome::available() ? &NumberHome::shared() : nullptr;

    m_saving = QtConcurrent::run([job, path, format, homes]() -> QString {
        try {
            switch (format) {
            case Format::Csv:
                WriteResultCsv(path, job->rows, job->sources, homes);
                break;
            case Format::Workbook:
                WriteResultWorkbook(path, job->rows, job->sources, homes);
                break;
            case Format::Text: {
                TextLineWriter writer(path);
                for (qsizetype row = 0; row < job->rows.size(); ++row)
                    writer.write(job->rows.at(row));
                writer.commit();
                break;
            }
            }
        } catch (const HarveloError &e) {
            return e.message().isEmpty() ? QStringLiteral("保存失败") : e.message();
        } catch (const std::bad_alloc &) {
            return QStringLiteral("内存不足，%1 未能保存").arg(QDir::toNativeSeparators(path));
        }
        return {};
    });
    m_savingInFlight = true;
    if (m_controls.saveButton)
        m_controls.saveButton->setEnabled(false);
    m_controls.status->setPanelText(6, QStringLiteral("正在保存 %1 个号码...").arg(rows));
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this,
            [this, watcher, path, rows, revision, wholeList, written, saved] {
                watcher->deleteLater();
                if (!saveFinished(path, rows, wholeList, revision) || !wholeList)
                    return;
                if (m_controls.unsaved)
                    m_controls.unsaved->markSaved(written);
                if (saved)
                    runGuarded(saved);
            });
    watcher->setFuture(m_saving);
    return true;
}

bool FileCommands::saveFinished(const QString &path, qsizetype rows, bool wholeList, quint64 revision)
{
    m_savingInFlight = false;
    if (m_controls.saveButton)
        m_controls.saveButton->setEnabled(true);
    const QString failure = m_saving.result();
    if (!failure.isEmpty()) {
        m_controls.status->setPanelText(6, QStringLiteral("保存失败"));
        runGuarded([&] { throw HarveloError(failure); });
        emit saveFailed(failure);
        return false;
    }
    // Only a save of the whole list says the list is saved.
    if (wholeList) {
        m_savedRevision = revision;
        m_everSaved = true;
    }
    m_controls.status->setPanelText(6, QStringLiteral("已保存 %1 个号码：%2").arg(rows).arg(QDir::toNativeSeparators(path)));
    emit resultsSaved(path, rows);
    return true;
}

void FileCommands::loadSettings()
{
    m_session->run().SettingsFileName = SettingsFileName(Ansi::fromUnicode(m_env.exeFileName));
    const QString path = settingsFilePath();
    StoredSettings s;
    if (SystemFile::isRegularOrMissing(path)) {
        s = ReadSettings(path);
    } else {
        // A FIFO would hold the start-up until someone writes to it, a device
        // might never end: the window opens with the defaults, and says so
        // once it is up.
        QTimer::singleShot(0, m_controls.window, [window = m_controls.window, path] {
            Dialogs::showWarning(window, QStringLiteral("设置文件 %1 不是普通文件，程序以默认设置启动，进程无法保存")
                                             .arg(QDir::toNativeSeparators(path)));
        });
    }
    m_controls.keywordFile->setText(Ansi::toUnicode(s.filename));
    m_session->run().KeywordIndex = s.process;
    m_controls.options.dedupe->setChecked(s.quchong);
    if (QCheckBox *complete = m_controls.options.complete) {
        // Read here, written on every tick of the box: the runs that follow
        // keep the choice whether 进程 is saved or not.
        complete->setChecked(complete->isEnabled() && SystemFile::isRegularOrMissing(path)
                             && ReadCompleteRecognition(path));
        connect(complete, &QCheckBox::toggled, this, [this](bool ticked) {
            runGuarded([&] { WriteCompleteRecognition(settingsFilePath(), ticked); });
        });
    }
    m_controls.options.autosave->setChecked(s.autosave);
    m_controls.options.speed->setValue(s.speed);
    m_controls.options.pageLimit->setValue(s.maxpage);
    m_session->setHost(s.host);
}

void FileCommands::saveProgress()
{
    // The next search proposes 1 from now on, not 0.
    if (m_session->run().KeywordIndex == 0)
        m_session->run().KeywordIndex = 1;
    StoredSettings s;
    s.filename = Ansi::fromUnicode(m_controls.keywordFile->text());
    s.process = qint32(quint32(m_session->run().KeywordIndex) - 1u); // 32-bit wrap-around, never undefined
    s.quchong = m_controls.options.dedupe->isChecked();
    s.autosave = m_controls.options.autosave->isChecked();
    // The numbers as they stand in the boxes, not clamped.
    s.speed = spinEditNumber(m_controls.options.speed);
    s.maxpage = spinEditNumber(m_controls.options.pageLimit);
    WriteSettings(settingsFilePath(), s);
}

void FileCommands::saveProgressAndConfirm()
{
    saveProgress();
    Dialogs::showMessage(m_controls.window, QStringLiteral("已经保存当前手机号码搜索进程！"));
}

void FileCommands::showKeywordBuilder()
{
    // Modal, but a running search goes on: its timer fires inside exec().
    if (keywordBuilder)
        keywordBuilder->exec();
}

void FileCommands::mergeDataFiles()
{
    const QString filter = QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*");
    const QString suffix = QStringLiteral("txt");
    QStringList sources;
    if (!Dialogs::getOpenFileNames(m_controls.window, QStringLiteral("选择待合并的数据文件"), QString(), lastMergeSource, filter,
                                   suffix, sources))
        return;
    lastMergeSource = sources.first();
    QString output;
    if (!Dialogs::getSaveFileName(m_controls.window, QStringLiteral("合并后的数据文件保存为"), QString(), QString(), filter, suffix,
                                  output))
        return;

    // A source that is no regular file is refused before the output is
    // touched, as the import refuses one; so is such an output.
    CheckMergeSources(QStringList(sources) << output);

    // The merge runs on a thread of its own, so the window, the tray and a
    // search run go on meanwhile; one merge at a time.
    auto busy = std::make_shared<BusyCursor>();
    m_controls.status->setPanelText(6, QStringLiteral("数据正处理中..."));
    m_controls.window->repaint();
    m_controls.mergeButton->setEnabled(false);
    auto *merge = new BackgroundMerge(sources, output, m_controls.window);
    connect(merge, &BackgroundMerge::finished, this, [this, merge, busy]() mutable {
        m_controls.mergeButton->setEnabled(true);
        merge->deleteLater();
        busy.reset(); // the normal cursor is back before any message
        runGuarded([&] {
            if (!merge->failure().isEmpty()) {
                // Not left at "数据正处理中...", which would read as a merge still running.
                m_controls.status->setPanelText(6, QStringLiteral("文件合并失败"));
                throw HarveloError(merge->failure());
            }
            const MergeResult &result = merge->result();
            if (result.cancelled) {
                // Said plainly, so that an earlier merge's count is not taken
                // for this one's; unless a search run has shown something since.
                if (m_controls.status->panelText(6) == QStringLiteral("数据正处理中..."))
                    m_controls.status->setPanelText(6, QStringLiteral("文件合并已取消，输出文件未改动"));
                return;
            }
            if (result.written)
                m_controls.status->setPanelText(6, QStringLiteral("文件合并整理完毕！共计：") + QString::number(result.lineCount));
            // What was read before an unreadable source is merged and
            // written; then the user learns which source stopped it.
            if (!result.sourceFailure.isEmpty())
                throw HarveloError(result.sourceFailure);
        });
    });
    merge->start();
}
