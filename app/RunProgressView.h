#pragma once
// The run's progress beside the status bar's panels: where the run is
// (keyword i of N, page p of the keyword's pages) and a bar that fills as
// the run goes, with the time left in it, or that the run waits for the
// check; after the run, what it did. The panels come first: the progress
// takes only the room that the last panel's message leaves in the row, its
// label shortened with "…" where the room is short (the tooltip has it
// whole), and steps aside where there is too little, so it never cuts a
// panel or a message (the check page's among them). Given a row of its own
// (setRows), it steps down into that row instead, below the panels, where
// the window is too narrow (a large scale factor on a small screen).
#include <QWidget>

class QBoxLayout;
class QLabel;
class QProgressBar;
class RunProgress;
class StatusPanels;

class RunProgressView : public QWidget
{
    Q_OBJECT

public:
    // Sits in the row after `panels`; `after` is the widget that may follow
    // it in the row (the way back to a held search), or none.
    RunProgressView(StatusPanels *panels, QWidget *after, QWidget *parent);

    void showProgress(const RunProgress &progress);
    // The row beside the panels it sits in while it fits there, and the row
    // of its own it moves to while not.
    void setRows(QBoxLayout *besidePanels, int index, QBoxLayout *ownRow);
    bool inOwnRow() const { return m_inOwnRow; }
    // Nothing: the window's smallest size is the panels' and the rows'
    // above, never the progress's, which steps aside instead.
    QSize minimumSizeHint() const override;

    QLabel *label = nullptr;     // the position, or the sum after the run
    QString labelText() const { return m_labelText; } // the label's text whole
    QProgressBar *bar = nullptr; // the share done, with the time left

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shown when there is something to show and room for it.
    void fit();
    void placeIn(bool ownRow);

    StatusPanels *m_panels;
    QWidget *m_after;
    bool m_wanted = false;
    QBoxLayout *m_besidePanels = nullptr;
    int m_besideIndex = 0;
    QBoxLayout *m_ownRow = nullptr;
    bool m_inOwnRow = false;
    QString m_labelText;
};
