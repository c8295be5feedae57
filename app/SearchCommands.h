#pragma once
// The window's search commands: 搜索 and 终止, and the search session's news
// turned into list rows, status panels, button states and, while the window
// is hidden, the tray icon's messages. Owned by the window, which hands in
// the controls they read and write.
#include "app/RunOptionBoxes.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <functional>

class ExclusionCommands;
class NumberListModel;
class NumberListView;
class RunProgressView;
class QToolButton;
class QWidget;
class SearchSession;
class StatusPanels;
class TrayCommands;
class UnsavedList;

class SearchCommands : public QObject
{
    Q_OBJECT

public:
    struct Controls
    {
        QWidget *window = nullptr; // the dialogs' owner
        QToolButton *importButton = nullptr;
        QToolButton *searchButton = nullptr;
        QToolButton *stopButton = nullptr;
        RunOptionBoxes options;
        NumberListView *resultList = nullptr;
        NumberListModel *results = nullptr;
        StatusPanels *status = nullptr;
        QToolButton *reopenButton = nullptr; // shown while a check page holds the run
        TrayCommands *tray = nullptr; // may be absent
        RunProgressView *progress = nullptr; // may be absent
        ExclusionCommands *exclusion = nullptr; // may be absent: no number is left out
        // Asked before a new run empties numbers not yet saved; may be absent.
        UnsavedList *unsaved = nullptr;
    };

    // localAddress is the connectivity test's lookup; saveProgress writes
    // the settings file when the session asks for it.
    SearchCommands(SearchSession *session, Controls controls, std::function<QByteArray()> localAddress,
                   std::function<void()> saveProgress, QObject *parent);

    // Commands. Each may raise HarveloError; the connections route that to
    // the default error handler.
    void startSearch();
    void stopSearch();
    // The person's way back to the held search, never taken on its own.
    void reopenSearchPage();

private:
    // From the start position's question on, once the list may be emptied.
    void startAfterAsking();
    void connectSession(std::function<void()> saveProgress);
    void listNumbers(const QList<QByteArray> &numbers, qint32 foundCount);

    SearchSession *m_session;
    Controls m_controls;
    std::function<QByteArray()> m_localAddress;
    // The tray has said that this hold waits for the person.
    bool m_holdToldByTray = false;
    // The end of this run has been told (the check not passed in time).
    bool m_endTold = false;
};
