#include "app/StatusPanels.h"

#include <QPainter>
#include <QPaintEvent>
#include <qdrawutil.h>

namespace {
constexpr int BarHeight = 19;
constexpr int Gap = 2;       // between two bevels
constexpr int TextIndent = 2;
}

StatusPanels::StatusPanels(QList<int> widths, QWidget *parent)
    : QWidget(parent), m_widths(std::move(widths)), m_texts(m_widths.size() + 1)
{
    setFixedHeight(BarHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString StatusPanels::panelText(int i) const
{
    return m_texts.value(i);
}

void StatusPanels::setPanelText(int i, const QString &text)
{
    if (i < 0 || i >= panelCount() || m_texts[i] == text)
        return;
    m_texts[i] = text;
    update(panelRect(i));
    emit panelTextChanged(i);
}

QRect StatusPanels::panelRect(int i) const
{
    int left = 0;
    for (int k = 0; k < i && k < m_widths.size(); ++k)
        left += m_widths[k];
    const int width = i < m_widths.size() ? m_widths[i] : qMax(0, this->width() - left);
    return QRect(left, Gap, width, height() - Gap);
}

void StatusPanels::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    for (int i = 0; i < panelCount(); ++i) {
        const QRect slot = panelRect(i);
        if (!slot.intersects(event->rect()))
            continue;
        // Each panel ends where the widths before it add up to, as a Windows
        // status bar lays them out; the gap between two bevels is inside the
        // left one's width.
        const QRect r = i < m_widths.size() ? slot.adjusted(0, 0, -Gap, 0) : slot;
        qDrawShadePanel(&painter, r, palette(), true, 1);
        // Text that does not fit is cut at the panel's edge, not elided: the
        // labels are designed to fill their narrow panels exactly.
        const QRect textRect = r.adjusted(TextIndent, 1, -1, -1);
        painter.save();
        painter.setClipRect(textRect);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_texts[i]);
        painter.restore();
    }
}
