#pragma once
// The order the result list is shown in: the order found, or sorted by one
// of its columns (the number, its 归属地 or its 运营商). The list model itself keeps
// the order found, which is what 保存 writes and the journal records;
// sorting only changes how the rows are shown.
//
// In the order found the rows are the model's, one for one, and nothing is
// kept. Sorted, the shown order is kept with each row's sort key, and a
// page's new numbers are merged into it in one pass: a sort of a million
// rows is not repeated for every page.
#include <QAbstractProxyModel>

#include <vector>

class NumberListModel;

class NumberListOrder : public QAbstractProxyModel
{
    Q_OBJECT

public:
    explicit NumberListOrder(NumberListModel *source, QObject *parent = nullptr);

    // column -1: the order found. Rows of equal keys stay in the order found.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool isSorted() const { return m_column >= 0; }
    int sortColumn() const { return m_column; }
    Qt::SortOrder sortOrder() const { return m_order; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

private:
    struct Entry
    {
        quint64 key;
        int row; // in the model
        bool operator<(const Entry &other) const { return key != other.key ? key < other.key : row < other.row; }
    };
    NumberListModel *source() const;
    // The key of a model row, or false where a home is new since the sort
    // (its place among the others is not yet known).
    bool keyOf(int row, quint64 &key) const;
    void rankHomes();
    std::vector<Entry> sortedEntries();
    void setShown(std::vector<Entry> entries);
    void sourceRowsAboutToBeInserted(const QModelIndex &parent, int start, int end);
    void sourceRowsInserted(const QModelIndex &parent, int start, int end);
    // The rows rearranged, the selection and the current row kept on the
    // same numbers.
    void relayout(std::vector<Entry> entries);

    int m_column = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    std::vector<Entry> m_shown;    // sorted: the rows as shown
    std::vector<int> m_shownAt;    // sorted: a model row's place in m_shown
    std::vector<quint32> m_rankOf; // a home id's place among the homes, by GBK bytes
};
