#pragma once
// The window's file commands: import a keyword list, save the result list,
// the settings file (read at start, written by 进程, at the end of a run and
// by the autosave), merge and the keyword list builder. Owned by the window,
// which hands in the controls they read and write.
#include "app/RunOptionBoxes.h"
#include "app/WindowEnvironment.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class KeywordBuilderDialog;
class NumberListModel;
class QLineEdit;
class QToolButton;
class SearchSession;
class StatusPanels;
class UnsavedList;

class FileCommands : public QObject
{
    Q_OBJECT

public:
    struct Controls
    {
        QWidget *window = nullptr; // the dialogs' owner
        QLineEdit *keywordFile = nullptr;
        RunOptionBoxes options;
        NumberListModel *results = nullptr;
        StatusPanels *status = nullptr;
        QToolButton *mergeButton = nullptr;
        // Asked before an import empties numbers not yet saved; may be absent.
        UnsavedList *unsaved = nullptr;
        QToolButton *saveButton = nullptr; // off while a 保存 is written

        // Switched off while a keyword list is read: a search, another
        // import or 进程 would meet the old list under the new file's name.
        QList<QToolButton *> offWhileImporting;
    };

    FileCommands(WindowEnvironment env, SearchSession *session, Controls controls, QObject *parent);
    // A 保存 still being written is finished first: the file is whole when
    // the program ends.
    ~FileCommands() override;

    // The keyword list builder, created once after the window and kept for
    // the program's life (main() hands it in; tests may leave it out).
    KeywordBuilderDialog *keywordBuilder = nullptr;
    QString lastImportedFile; // the import dialog's previous choice, proposed again
    QString lastMergeSource;  // the merge's first source last chosen, proposed again

    // The settings file's full path: the executable's folder + SettingsFileName,
    // or the user's configuration folder where that folder cannot take it.
    QString settingsFilePath() const;
    // The list's journal, beside the settings file.
    QString journalFilePath() const;

    // Commands. Each may raise HarveloError; the connections route that to
    // the default error handler.
    void importKeywords();
    // 保存 of the whole list, or, with `keep`, of the rows it chooses (by
    // their row in the order found), in that order and in the same formats:
    // asks for the file and writes it aside, as text, CSV or a workbook by
    // the name's suffix, while the window answers. True when the writing
    // began: resultsSaved() or saveFailed() follows, and `saved` is called
    // once a save of the whole list is written (never when the dialog is
    // cancelled or the save fails), which is where an emptying that waited
    // for the save goes on. False when the user cancelled or a save is
    // still being written.
    using RowFilter = std::function<bool(qint32 row)>;
    bool saveResults(const RowFilter &keep = {}, const std::function<void()> &saved = {});
    // Whether a 保存 is being written now, or its end not yet told.
    bool isSaving() const { return m_savingInFlight; }
    // Whether every row the list holds now is in a file 保存 wrote whole
    // (an empty list counts as saved).
    bool listSaved() const;
    void saveProgressAndConfirm(); // 进程
    void showKeywordBuilder();
    void mergeDataFiles();

    // The settings file: read once at start-up, written by 进程, at the end
    // of a run and by the autosave.
    void loadSettings();
    void saveProgress();

signals:
    // A 保存 was written whole: `path` holds the `rows` rows the list had
    // when it began.
    void resultsSaved(const QString &path, qsizetype rows);
    // A 保存 failed and left the file as it was; the user has been told why.
    void saveFailed(const QString &message);

private:
    // True when the file was written; `revision` is the list's when the
    // copy was made, which a save of the whole list records as saved.
    bool saveFinished(const QString &path, qsizetype rows, bool wholeList, quint64 revision);

    QFuture<QString> m_saving; // the failure's message; empty when written
    bool m_savingInFlight = false; // from the start until saveFinished()
    quint64 m_savedRevision = 0;
    bool m_everSaved = false;
    WindowEnvironment m_env;
    SearchSession *m_session;
    Controls m_controls;
};
