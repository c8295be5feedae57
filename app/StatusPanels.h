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
    QList<QString> m_texts;
};
