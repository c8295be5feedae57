#include "app/CommandBar.h"

#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

CommandBar::CommandBar(QSize buttonSize, int step, int rowHeight, QWidget *parent)
    : QFrame(parent), m_buttonSize(buttonSize), m_step(step), m_rowHeight(rowHeight)
{
    setFixedHeight(m_rowHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CommandBar::addButton(QToolButton *button)
{
    m_buttons.append(button);
    placeButtons();
}

int CommandBar::perRow() const
{
    // Until the window lays the bar out, it is one row, as designed.
    if (!m_laidOut)
        return std::max<int>(1, int(m_buttons.size()));
    // The last button of a row needs only its own width, not a whole step.
    return std::max(1, (width() - m_buttonSize.width()) / m_step + 1);
}

int CommandBar::rows() const
{
    const int n = perRow();
    return std::max<int>(1, int((m_buttons.size() + n - 1) / n));
}

QSize CommandBar::sizeHint() const
{
    return {m_step * int(std::max<qsizetype>(0, m_buttons.size() - 1)) + m_buttonSize.width(), m_rowHeight};
}

QSize CommandBar::minimumSizeHint() const
{
    // The rows take care of the width; the bar never holds the window wide.
    return {m_buttonSize.width(), m_rowHeight};
}

void CommandBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_laidOut = true;
    placeButtons();
}

void CommandBar::placeButtons()
{
    const int perRow = this->perRow();
    const int top = (m_rowHeight - m_buttonSize.height()) / 2;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry((i % perRow) * m_step, (i / perRow) * m_rowHeight + top, m_buttonSize.width(),
                                  m_buttonSize.height());
    // A change of height lays the window out again, with the bar's new
    // width, which places the buttons once more in the same rows.
    const int height = rows() * m_rowHeight;
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}
