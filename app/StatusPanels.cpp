#include "app/StatusPanels.h"

#include <QPainter>
#include <QPaintEvent>
#include <qdrawutil.h>

namespace {
constexpr int BarHeight = 19;
constexpr int Gap = 2;       // between two bevels
constexpr int TextIndent = 2;
constexpr int NoteGap = 6; // between a panel's text and its note
}

StatusPanels::StatusPanels(QList<int> widths, QWidget *parent)
    : QWidget(parent), m_widths(std::move(widths)), m_texts(m_widths.size() + 1), m_notes(m_widths.size() + 1)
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

QString StatusPanels::panelNote(int i) const
{
    return m_notes.value(i);
}

void StatusPanels::setPanelNote(int i, const QString &note)
{
    if (i < 0 || i >= panelCount() || m_notes[i] == note)
        return;
    m_notes[i] = note;
    // The panels after it move.
    update();
    emit panelTextChanged(i);
}

int StatusPanels::panelWidth(int k) const
{
    if (m_notes[k].isEmpty())
        return m_widths[k];
    return m_widths[k] + NoteGap + fontMetrics().horizontalAdvance(m_notes[k]);
}

QRect StatusPanels::panelRect(int i) const
{
    int left = 0;
    for (int k = 0; k < i && k < m_widths.size(); ++k)
        left += panelWidth(k);
    const int width = i < m_widths.size() ? panelWidth(i) : qMax(0, this->width() - left);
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
        if (!m_notes[i].isEmpty() && i < m_widths.size()) {
            // The note keeps its place after the panel's own width, so the
            // count before it may grow without pushing it.
            const QRect noteRect = textRect.adjusted(m_widths[i] + NoteGap - TextIndent - Gap, 0, 0, 0);
            painter.drawText(noteRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_notes[i]);
        }
        painter.restore();
    }
}
