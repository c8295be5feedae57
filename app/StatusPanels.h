#pragma once
// The main window's status bar: a row of plain text panels of fixed widths,
// the last one taking the rest of the bar. Setting a panel's text repaints
// that panel alone, so a busy run can update its counter for every number.
#include <QList>
#include <QString>
#include <QWidget>

class StatusPanels : public QWidget
{
    Q_OBJECT

public:
    // widths of all panels but the last, which stretches
    explicit StatusPanels(QList<int> widths, QWidget *parent = nullptr);

    int panelCount() const { return int(m_texts.size()); }
    QString panelText(int i) const;
    void setPanelText(int i, const QString &text);
    // A second text in a panel after its own ("已排除 3 个" beside the count
    // of numbers): the panel widens to hold it, and the panels after it
    // move along; empty, the panel has its own width again.
    QString panelNote(int i) const;
    void setPanelNote(int i, const QString &note);
    // The panel's area in the bar's coordinates: it starts where the widths
    // of the panels before it add up to.
    QRect panelRect(int i) const;

signals:
    // A panel's text changed (what sits beside the bar makes room for it).
    void panelTextChanged(int i);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<int> m_widths;
    int panelWidth(int k) const;

    QList<QString> m_texts;
    QList<QString> m_notes;
};
