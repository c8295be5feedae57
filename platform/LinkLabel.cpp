/*
 * Turns mouse and hide events into a caption colour kept in the label's own palette, where
 * textColour reads it back. Entering shows the hover colour; leaving or hiding picks the resting
 * one from m_visited, which a left press sets and nothing here clears.
 */
#include "platform/LinkLabel.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(const QString &caption, QString address, AddressOpener opener, QWidget *parent)
    : QLabel(caption, parent), m_address(std::move(address)), m_open(std::move(opener))
{
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    paintIn(restColour());
    // Measured after the font is set, because bold text is wider.
    adjustSize();
}

QColor LinkLabel::textColour() const
{
    return palette().color(QPalette::WindowText);
}

void LinkLabel::paintIn(const QColor &colour)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

void LinkLabel::enterEvent(QEnterEvent *event)
{
    paintIn(hoverColour());
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent *event)
{
    paintIn(m_visited ? visitedColour() : restColour());
    QLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Set before the opener runs; the hover colour stays until the mouse leaves.
        m_visited = true;
        if (m_open)
            m_open(m_address);
    }
    QLabel::mousePressEvent(event);
}

void LinkLabel::hideEvent(QHideEvent *event)
{
    // A window closed with the mouse still over the link sends it no leave:
    // the next showing starts at rest.
    paintIn(m_visited ? visitedColour() : restColour());
    QLabel::hideEvent(event);
}
