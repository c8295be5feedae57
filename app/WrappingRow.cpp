#include "app/WrappingRow.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

WrappingRow::WrappingRow(int lineHeight, QMargins margins, int spacing, QWidget *parent)
    : QWidget(parent), m_lineHeight(lineHeight), m_first(new QHBoxLayout), m_second(new QHBoxLayout)
{
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    for (QHBoxLayout *line : {m_first, m_second}) {
        line->setContentsMargins(margins);
        line->setSpacing(spacing);
        lines->addLayout(line);
    }
    setFixedHeight(m_lineHeight);
}

void WrappingRow::setTail(const QList<QWidget *> &widgets, int gap)
{
    m_tail = widgets;
    m_gap = gap;
    m_gapItem = new QSpacerItem(gap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_first->addItem(m_gapItem);
    for (QWidget *w : m_tail)
        m_first->addWidget(w, w == m_tail.back() ? 1 : 0);
    m_tailOnFirstLine = true;
}

int WrappingRow::lines() const
{
    return m_tailOnFirstLine ? 1 : 2;
}

int WrappingRow::oneLineWidth() const
{
    int width = m_first->minimumSize().width();
    if (!m_tailOnFirstLine) {
        width += m_gap;
        for (QWidget *w : m_tail)
            width += m_first->spacing() + w->minimumSizeHint().expandedTo(w->minimumSize()).width();
    }
    return width;
}

QSize WrappingRow::minimumSizeHint() const
{
    // What stays on the first line, the tail gone below.
    int width = m_first->minimumSize().width();
    if (m_tailOnFirstLine) {
        width -= m_gap;
        for (QWidget *w : m_tail)
            width -= m_first->spacing() + w->minimumSizeHint().expandedTo(w->minimumSize()).width();
    }
    return {width, m_lineHeight};
}

void WrappingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTail(event->size().width() >= oneLineWidth());
}

void WrappingRow::placeTail(bool onFirstLine)
{
    if (onFirstLine == m_tailOnFirstLine || m_tail.isEmpty())
        return;
    for (QWidget *w : m_tail) {
        (m_tailOnFirstLine ? m_first : m_second)->removeWidget(w);
        (onFirstLine ? m_first : m_second)->addWidget(w, w == m_tail.back() ? 1 : 0);
    }
    m_gapItem->changeSize(onFirstLine ? m_gap : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_tailOnFirstLine = onFirstLine;
    m_first->invalidate();
    setFixedHeight(lines() * m_lineHeight);
}
