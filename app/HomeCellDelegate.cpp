#include "app/HomeCellDelegate.h"

#include "base/AnsiText.h"
#include "search/NumberHome.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

#include <utility>

HomeCellDelegate::HomeCellDelegate(int knownIdRole, int idRole, QObject *parent)
    : HomeCellDelegate(knownIdRole, idRole,
                       [](int id) { return Ansi::toUnicode(NumberHome::shared().description(id)); }, parent)
{
}

HomeCellDelegate::HomeCellDelegate(int knownIdRole, int idRole, std::function<QString(int id)> textOf,
                                   QObject *parent)
    : QStyledItemDelegate(parent), m_knownIdRole(knownIdRole), m_idRole(idRole), m_textOf(std::move(textOf))
{
    m_redraw.setSingleShot(true);
    m_redraw.setInterval(RedrawDelayMs);
    connect(&m_redraw, &QTimer::timeout, this, &HomeCellDelegate::redrawWaitingCells);
}

void HomeCellDelegate::redrawWaitingCells()
{
    const QRegion waiting = std::exchange(m_waiting, QRegion());
    if (!m_surface || waiting.isEmpty())
        return;
    // This time a cell still not learnt asks for its home: nobody waits a
    // second time.
    m_redrawing = true;
    m_surface->repaint(waiting);
    m_redrawing = false;
}

const HomeCellDelegate::Laid &HomeCellDelegate::laidOut(int id, const QStyleOptionViewItem &option,
                                                        int textWidth) const
{
    if (textWidth != m_width || option.font != m_font) {
        m_laid.clear();
        m_width = textWidth;
        m_font = option.font;
    }
    if (std::size_t(id) >= m_laid.size())
        m_laid.resize(std::size_t(id) + 1);
    Laid &laid = m_laid[std::size_t(id)];
    if (!laid.ready) {
        laid.text = m_textOf(id);
        QStaticText shown(option.fontMetrics.elidedText(laid.text, option.textElideMode, textWidth));
        // The library's texts, but never markup.
        shown.setTextFormat(Qt::PlainText);
        shown.setPerformanceHint(QStaticText::AggressiveCaching);
        shown.prepare(QTransform(), option.font);
        laid.shown = shown;
        laid.size = shown.size().toSize();
        laid.ready = true;
    }
    return laid;
}

void HomeCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The list never gives a home cell the focus; should one have it, the
    // style draws the frame.
    QVariant idValue = index.data(m_knownIdRole);
    if (m_redrawing && idValue.isValid() && idValue.toInt() < 0)
        idValue = index.data(m_idRole);
    if (!idValue.isValid() || (option.state & QStyle::State_HasFocus)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int id = idValue.toInt();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    if (id < 0) {
        // Being learnt: the panel now, the home in a moment.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
        const auto *view = qobject_cast<const QAbstractItemView *>(widget);
        QWidget *surface = view ? view->viewport() : const_cast<QWidget *>(widget);
        if (surface != m_surface)
            m_waiting = QRegion();
        m_surface = surface;
        m_waiting += option.rect;
        if (!m_redraw.isActive())
            m_redraw.start();
        return;
    }

    QStyleOptionViewItem cell = option;
    cell.features |= QStyleOptionViewItem::HasDisplay;
    // The style's text rectangle, less the margin it keeps inside it.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    cell.text = QStringLiteral("0"); // what the rectangle is measured for: any text
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    textRect.adjust(margin, 0, -margin, 0);
    const Laid &laid = laidOut(id, option, std::max(0, textRect.width()));
    cell.text = laid.text;

    // The panel: the background and the selection, as the style draws them.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);

    QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->save();
    painter->setFont(option.font);
    painter->setPen(cell.palette.color(group, cell.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
    painter->setClipRect(textRect, Qt::IntersectClip);
    // Centred upright the way the style centres its line of text: by the
    // line's own height, which a Chinese fallback font can make taller than
    // the list font's.
    const QRect line = QStyle::alignedRect(cell.direction, cell.displayAlignment, laid.size, textRect);
    painter->drawStaticText(QPoint(textRect.left(), line.top()), laid.shown);
    painter->restore();
}
