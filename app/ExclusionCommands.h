#pragma once
// The exclusion list in the window: its files kept in the settings file,
// the dialog that adds and removes them, and the list read when a run
// starts. Owned by the window.
#include "search/ExcludedNumbers.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class ExclusionListDialog;
class QWidget;

class ExclusionCommands : public QObject
{
    Q_OBJECT

public:
    ExclusionCommands(QWidget *window, std::function<QString()> settingsPath, QObject *parent = nullptr);

    // The files as the settings file has them.
    void loadSettings();
    const QStringList &files() const { return m_files; }
    // Adds the files not on the list yet, or removes these, and keeps the
    // list in the settings file. Raise what the write raises.
    void addFiles(const QStringList &files);
    void removeFiles(const QStringList &files);

    // The dialog, with each file's count read now.
    void showDialog();
    ExclusionListDialog *dialog() const { return m_dialog; }

    // The numbers of every file, read now, aside, for a run about to start;
    // null when the list is empty. A file that cannot be read raises its
    // name and the reason, and the run does not start.
    std::shared_ptr<const ExcludedNumbers> readForRun();

private:
    void chooseFiles();
    void showCounts();
    void store();

    QWidget *m_window;
    std::function<QString()> m_settingsPath;
    QStringList m_files;
    ExclusionListDialog *m_dialog = nullptr;
    QString m_lastChosen;
};
