#pragma once
// A row of controls whose last group moves to a line of its own below it
// when the row is too narrow to hold all of it (a small screen at a large
// scale factor), instead of holding the window wider than the screen.
#include <QWidget>

class QHBoxLayout;
class QSpacerItem;

class WrappingRow : public QWidget
{
    Q_OBJECT

public:
    // Every line is `lineHeight` high, with `margins` and `spacing` as a
    // box layout has them.
    WrappingRow(int lineHeight, QMargins margins, int spacing, QWidget *parent = nullptr);

    // The controls that always stay on the first line, left to right.
    QHBoxLayout *firstLine() const { return m_first; }
    // The group that follows them, `gap` after them while on the first
    // line; the last widget takes what the line has to spare.
    void setTail(const QList<QWidget *> &widgets, int gap);
    int lines() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int oneLineWidth() const;
    void placeTail(bool onFirstLine);

    int m_lineHeight;
    int m_gap = 0;
    QHBoxLayout *m_first;
    QHBoxLayout *m_second;
    QSpacerItem *m_gapItem = nullptr;
    QList<QWidget *> m_tail;
    bool m_tailOnFirstLine = true;
};
