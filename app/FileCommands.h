#pragma once
// The window's file commands: import a keyword list, save the result list,
// the settings file (read at start, written by 进程, at the end of a run and
// by the autosave), merge and the keyword list builder. Owned by the window,
// which hands in the controls they read and write.
#include "app/RunOptionBoxes.h"
#include "app/WindowEnvironment.h"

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
        // Switched off while a keyword list is read: a search, another
        // import or 进程 would meet the old list under the new file's name.
        QList<QToolButton *> offWhileImporting;
    };

    FileCommands(WindowEnvironment env, SearchSession *session, Controls controls, QObject *parent);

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
    // their row in the order found), in that order and in the same formats.
    // `saved` is called once the whole list is written (never when the
    // dialog is cancelled or the save fails), which is where an emptying
    // that waited for the save goes on.
    using RowFilter = std::function<bool(qint32 row)>;
    void saveResults(const RowFilter &keep = {}, const std::function<void()> &saved = {});
    void saveProgressAndConfirm(); // 进程
    void showKeywordBuilder();
    void mergeDataFiles();

    // The settings file: read once at start-up, written by 进程, at the end
    // of a run and by the autosave.
    void loadSettings();
    void saveProgress();

private:
    WindowEnvironment m_env;
    SearchSession *m_session;
    Controls m_controls;
};
