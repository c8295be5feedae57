/*
 * Draws and navigates a list whose rows all share one height, so a row's place is worked out as
 * its number times rowHeight() and nothing is stored per row. The header holds the widths, offset
 * and hidden state of the columns; visualRect() joins the two, and painting, tooltips and
 * selection regions go through it. The scroll bars count pixels, so updateScrollRange() has to run
 * whenever the rows, the row height, the columns or the viewport change, and updateGeometries()
 * ends up there. Clicks on the header travel through its sort indicator to the model's sort(), and
 * the view itself keeps no order.
 */
#include "app/NumberListView.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <climits>

NumberListView::NumberListView(QWidget *parent) : QAbstractItemView(parent)
{
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setObjectName(QStringLiteral("resultListHeader"));
    m_header->setSectionsMovable(false);
    m_header->setSectionsClickable(true);
    // The order is in the sorted column's caption (NumberListOrder): the
    // style's arrow would sit under the scroll bar.
    m_header->setSortIndicatorShown(false);
    m_header->setSortIndicatorClearable(true);
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_header->setHighlightSections(false);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QHeaderView::customContextMenuRequested, this, &NumberListView::showHeaderMenu);
    // A clearable indicator reports section -1 on the click that clears it. That -1 goes on to the
    // model unchanged, where NumberListOrder takes it as the order found.
    connect(m_header, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        if (model())
            model()->sort(section, order);
    });
    m_header->setStretchLastSection(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    // setSelection() and paintEvent() both count on whole rows being selected: the one selects
    // across all columns, the other asks about column 0 alone.
    setSelectionBehavior(SelectRows);
    // With pixel scrolling a bar's value is itself the offset, which is why verticalOffset() and
    // horizontalOffset() return it without any conversion.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
}

// The header gets the same model, as its sections and captions come from there; the geometry is
// worked out last, once the row and column counts are known to both.
void NumberListView::setModel(QAbstractItemModel *model)
{
    QAbstractItemView::setModel(model);
    m_header->setModel(model);
    updateGeometries();
}

int NumberListView::columnWidth(int column) const
{
    return m_header->sectionSize(column);
}

void NumberListView::setColumnWidth(int column, int width)
{
    m_header->resizeSection(column, width);
}

// The first column is refused, so the list keeps one column in sight; indexOfRow(), the focus mark
// and visualRegionForSelection() all rest on column 0. A call made from the program emits no
// columnShownChanged: that comes from the menu's handler alone.
void NumberListView::setColumnShown(int column, bool shown)
{
    if (column <= 0 || column == m_header->count() || isColumnShown(column) == shown)
        return;
    m_header->setSectionHidden(column, !shown);
    updateGeometries();
    viewport()->update();
}

bool NumberListView::isColumnShown(int column) const
{
    return column >= 0 && column < m_header->count() && !m_header->isSectionHidden(column);
}

void NumberListView::showHeaderMenu(const QPoint &at)
{
    if (!model() || m_header->count() < 2)
        return;
    QMenu menu(this);
    for (int column = 1; column < m_header->count(); ++column) {
        QAction *action = menu.addAction(model()->headerData(column, Qt::Horizontal).toString());
        action->setCheckable(true);
        // Ticked before the connection below is made, so that filling the menu does not itself run
        // the handler and emit columnShownChanged.
        action->setChecked(isColumnShown(column));
        connect(action, &QAction::toggled, this, [this, column](bool shown) {
            setColumnShown(column, shown);
            emit columnShownChanged(column, shown);
        });
    }
    menu.exec(m_header->mapToGlobal(at));
}

// The header's indicator is asked, not the model, so the list counts as sorted from the click on,
// even while the model is still working the order out. With no rows, indexOfRow(-1) is invalid and
// scrollTo() does nothing.
void NumberListView::scrollToNewest()
{
    if (m_header->sortIndicatorSection() >= 0 && m_header->sortIndicatorSection() < m_header->count())
        return;
    scrollTo(indexOfRow(rowCount() - 1));
}

int NumberListView::lastColumn() const
{
    return model() ? model()->columnCount(rootIndex()) - 1 : 0;
}

// Measured on first use and kept until changeEvent() sets it back to 0. The result is at least 1,
// because rowAt(), setSelection() and paintEvent() divide by it.
int NumberListView::rowHeight() const
{
    if (m_rowHeight == 0) {
        // Every row shows 11 digits in the same font, so one sample row
        // measures them all.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // The style counts the text in the size only when this flag is set.
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = QStringLiteral("13900000000");
        const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
        m_rowHeight = std::max(1, size.height());
    }
    return m_rowHeight;
}

int NumberListView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex NumberListView::indexOfRow(int row) const
{
    return model() && row >= 0 ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

// Takes a y in the viewport. With rows of 20 pixels and an offset of 50, y 15 is content pixel 65
// and so row 3.
int NumberListView::rowAt(int y) const
{
    const qint64 at = qint64(y) + verticalOffset();
    // Tested before the division, which rounds towards zero: -5 / 20 would give 0 and name the
    // first row.
    if (at < 0)
        return -1;
    const qint64 row = at / rowHeight();
    return row < rowCount() ? int(row) : -1;
}

// Gives an empty rectangle for a hidden column or an index that is not of this model and root. The
// header's position already has the horizontal offset taken off, so only the vertical one is
// subtracted here.
QRect NumberListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.model() != model()
        || m_header->isSectionHidden(index.column()))
        return {};
    const qint64 top = qint64(index.row()) * rowHeight() - verticalOffset();
    // The top is worked out in 64 bits and held to half the int range, so that QRect can still add
    // the height to it: 200 million rows of 20 pixels reach 4,000,000,000, past what an int holds.
    return QRect(m_header->sectionViewportPosition(index.column()), int(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)),
                 columnWidth(index.column()), rowHeight());
}

// Moves the list up and down only; the column of the index plays no part. The range of the bar
// must already cover the row, so updateScrollRange() has to come first after rows are added.
void NumberListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int height = rowHeight();
    const qint64 top = qint64(index.row()) * height;
    const qint64 seen = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    qint64 value = bar->value();
    switch (hint) {
    // Scrolls by the least that shows the whole row. With 20-pixel rows, a viewport of 100 and the
    // bar at 0, row 7 ends at 160, so the bar goes to 60; a row already in sight leaves it alone.
    case EnsureVisible:
        if (top < value)
            value = top;
        else if (top + height > value + seen)
            value = top + height - seen;
        break;
    case PositionAtTop:
        value = top;
        break;
    case PositionAtBottom:
        value = top + height - seen;
        break;
    case PositionAtCenter:
        value = top + height / 2 - seen / 2;
        break;
    }
    // The hints can ask for places beyond the ends, as when the first row is wanted at the bottom:
    // 0 + 20 - 100 is -80, which becomes 0.
    bar->setValue(int(std::clamp<qint64>(value, bar->minimum(), bar->maximum())));
}

QModelIndex NumberListView::indexAt(const QPoint &point) const
{
    const int column = m_header->logicalIndexAt(point.x());
    const int row = rowAt(point.y());
    if (column < 0 || row < 0 || !model())
        return {};
    return model()->index(row, column, rootIndex());
}

// Without a current row, any key goes to the first one. Otherwise the row is moved and held within
// the list, so keys stop at the ends; the result is in column 0 whatever column was current.
QModelIndex NumberListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int count = rowCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return indexOfRow(0);
    // Only whole rows count, 4 for a viewport of 95 pixels and rows of 20, and at least one, so
    // that paging still moves in a very low window.
    const int pageRows = std::max(1, viewport()->height() / rowHeight());
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= pageRows;
        break;
    case MovePageDown:
        row += pageRows;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    return indexOfRow(std::clamp(row, 0, count - 1));
}

int NumberListView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int NumberListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool NumberListView::isIndexHidden(const QModelIndex &index) const
{
    return m_header->isSectionHidden(index.column());
}

// Turns a rectangle of the viewport into whole rows. With an offset of 50 and rows of 20, a
// rectangle from y 15 to 70 covers content 65 to 120 and selects rows 3 to 6, from the first to
// the last column, hidden ones included.
void NumberListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const int count = rowCount();
    const QRect r = rect.normalized();
    const int height = rowHeight();
    const qint64 first = std::max<qint64>(0, (qint64(r.top()) + verticalOffset()) / height);
    const qint64 last = std::min<qint64>(count - 1, (qint64(r.bottom()) + verticalOffset()) / height);
    if (count == 0 || first > last || r.left() + horizontalOffset() >= m_header->length()) {
        // The empty selection is still passed on with its command, so that a click beside the rows
        // can clear what was selected.
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    selectionModel()->select(QItemSelection(indexOfRow(int(first)), model()->index(int(last), lastColumn(), rootIndex())),
                             command);
}

// Each range becomes one band as wide as all the columns, whichever columns it names, since rows
// are painted selected as a whole. The height is summed in 64 bits and the band cut to the
// viewport, so a range of a million rows costs no more than a short one.
QRegion NumberListView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        if (range.parent() != rootIndex() || !range.isValid())
            continue;
        const QRect top = visualRect(indexOfRow(range.top()));
        const qint64 bottom = qint64(top.top()) + qint64(range.bottom() - range.top() + 1) * rowHeight();
        const QRect rows(-horizontalOffset(), top.top(), m_header->length(),
                         int(std::min<qint64>(bottom - top.top(), INT_MAX / 2)));
        region += rows.intersected(shown);
    }
    return region;
}

// The largest value puts the end of the last row at the bottom edge: 100 rows of 20 pixels in a
// viewport of 300 give 2000 - 300 = 1700. A list that fits gets 0, and the total is held to
// INT_MAX because the bar counts in int.
void NumberListView::updateScrollRange()
{
    const qint64 total = qint64(rowCount()) * rowHeight();
    const int seen = viewport()->height();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setSingleStep(rowHeight());
    vertical->setPageStep(std::max(1, seen));
    vertical->setRange(0, int(std::clamp<qint64>(total - seen, 0, INT_MAX)));
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setRange(0, std::max(0, m_header->length() - viewport()->width()));
}

void NumberListView::updateGeometries()
{
    const int headerHeight = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    // The margins come first: they move and resize the viewport, and both the header's place and
    // the scroll range are then read from it.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    m_header->setOffset(horizontalOffset());
    updateScrollRange();
    QAbstractItemView::updateGeometries();
}

// The bars hold their new values by now, so the header can follow them. The viewport moves the
// pixels it has, and paintEvent() is asked just for the strip laid bare.
void NumberListView::scrollContentsBy(int dx, int dy)
{
    m_header->setOffset(horizontalOffset());
    viewport()->scroll(dx, dy);
}

bool NumberListView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QAbstractItemView::viewportEvent(event);
    // A row's tooltip holds a keyword and an address from outside, which
    // the tooltip would take for rich text if they looked like it: it gets
    // them escaped, to show as they are.
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpacePre), viewport(),
                           visualRect(index));
    // Reported as handled even without a text, so the base class does not go on to have the
    // delegate show the tip unescaped.
    return true;
}

void NumberListView::paintEvent(QPaintEvent *event)
{
    const int count = rowCount();
    if (count == 0)
        return;
    QPainter painter(viewport());
    const int height = rowHeight();
    const qint64 offset = verticalOffset();
    const QRect area = event->rect();
    // Only rows touching the area to repaint are drawn: with an offset of 50 and rows of 20, an
    // area from y 0 to 99 needs rows 2 to 7.
    const int first = int(std::max<qint64>(0, (area.top() + offset) / height));
    const int last = int(std::min<qint64>(count - 1, (area.bottom() + offset) / height));

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QStyle::State base = option.state;
    if (isEnabled())
        base |= QStyle::State_Enabled;
    if (window()->isActiveWindow())
        base |= QStyle::State_Active;
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus() && current.isValid();
    QItemSelectionModel *selection = selectionModel();
    const int columns = lastColumn() + 1;
    for (int row = first; row <= last; ++row) {
        const bool selected = selection && selection->isSelected(indexOfRow(row));
        for (int column = 0; column < columns; ++column) {
            if (m_header->isSectionHidden(column))
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            option.rect = visualRect(index);
            // The option is reused from cell to cell, so the state starts from the base again;
            // otherwise the selected or focus mark would carry over to the next cell.
            option.state = base;
            if (selected)
                option.state |= QStyle::State_Selected;
            if (focused && index.row() == current.row() && column == 0)
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
}

// The height is forgotten before updateGeometries(), which measures it anew on its way through
// updateScrollRange().
void NumberListView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_rowHeight = 0;
        updateGeometries();
    }
    QAbstractItemView::changeEvent(event);
}

void NumberListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex())
        return;
    // Rows below the shown ones only lengthen the scroll bar.
    updateScrollRange();
    // Rows from the first new one down have changed place, so the viewport is repainted from there
    // to its bottom. With 20-pixel rows, no offset and a viewport of 300, rows added at 5 repaint
    // from y 100, while rows added at 20 start at 400 and repaint nothing.
    const QRect firstNew = visualRect(indexOfRow(start));
    if (firstNew.top() < viewport()->height())
        viewport()->update(QRect(0, firstNew.top(), viewport()->width(), viewport()->height() - firstNew.top()));
}

void NumberListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // The rows are still there now; measure again once they are gone.
    scheduleDelayedItemsLayout();
}
