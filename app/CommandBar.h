#pragma once
// The command bar: flat buttons placed directly on the bar at fixed steps,
// left to right. Where the window is narrower than the row of buttons (a
// small screen at a large scale factor), the buttons go on in another row
// below instead of running off the window's edge.
#include <QFrame>
#include <QList>

class QToolButton;

class CommandBar : public QFrame
{
    Q_OBJECT

public:
    // Each button is `buttonSize`, `step` from the one before; each row is
    // `rowHeight` high, the buttons centred in it.
    CommandBar(QSize buttonSize, int step, int rowHeight, QWidget *parent = nullptr);

    // Places `button` (a child of the bar) after the others.
    void addButton(QToolButton *button);
    int rows() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int perRow() const;
    void placeButtons();

    QSize m_buttonSize;
    int m_step;
    int m_rowHeight;
    QList<QToolButton *> m_buttons;
    bool m_laidOut = false;
};
