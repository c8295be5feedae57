#pragma once
// The view of the result list: columns of rows of equal height under a
// header, which sorts the rows when its sections are clicked (a third click
// gives back the order found) and hides or shows the columns after the
// first from its context menu. Qt's tree and list views lay out every row again whenever rows are
// added, so with a million numbers listing a page cost tens of milliseconds;
// here a row's place is its number times the row height, and adding rows,
// scrolling and painting cost the same at any length.
#include <QAbstractItemView>

class QHeaderView;

class NumberListView : public QAbstractItemView
{
    Q_OBJECT

public:
    explicit NumberListView(QWidget *parent = nullptr);

    QHeaderView *header() const { return m_header; }
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    // The height every row has, from the font and the style.
    int rowHeight() const;
    // Shows or hides a column after the first, as the header's menu does.
    void setColumnShown(int column, bool shown);
    bool isColumnShown(int column) const;
    // Brings the last row into sight, unless the rows are sorted: a sorted
    // list stays where the user is reading.
    void scrollToNewest();

signals:
    // The header's menu showed or hid a column.
    void columnShownChanged(int column, bool shown);

public:

    void setModel(QAbstractItemModel *model) override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    int rowCount() const;
    int lastColumn() const;
    void showHeaderMenu(const QPoint &at);
    int rowAt(int y) const; // -1 when no row is there
    QModelIndex indexOfRow(int row) const;
    void updateScrollRange();

    QHeaderView *m_header = nullptr;
    mutable int m_rowHeight = 0; // 0: to be measured
};
