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
//
// A long list is sorted aside: the rows at hand are copied out and sorted,
// their homes learnt, on a thread of the order's own, while the window goes
// on showing the order it had; the sorted order then takes over, with the
// rows listed meanwhile merged into it. A sort of a million rows by 归属地
// right after a restore takes seconds of the library's time, never the
// window's.
#include <QAbstractProxyModel>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <vector>

class NumberListModel;

class NumberListOrder : public QAbstractProxyModel
{
    Q_OBJECT

public:
    explicit NumberListOrder(NumberListModel *source, QObject *parent = nullptr);
    ~NumberListOrder() override;

    // Lists of this many rows or more are sorted aside.
    static constexpr int SortAsideRows = 20000;

    // column -1: the order found. Rows of equal keys stay in the order found.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool isSorted() const { return m_column >= 0; }
    // A sort asked for is still being worked out aside; isSorted() and
    // sortColumn() tell the order shown until it is done.
    bool isSorting() const { return m_sorting; }
    int sortColumn() const { return m_column; }
    Qt::SortOrder sortOrder() const { return m_order; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    // The sorted column's caption carries the order ("归属地 ▲"): the
    // header's own arrow sits at the column's right end, under the scroll
    // bar in a list that scrolls.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void sortingChanged(bool sorting);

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
    static bool keyFor(QByteArrayView number, int column, Qt::SortOrder order, const std::vector<quint32> &rankOf,
                       quint64 &key);
    static std::vector<quint32> rankedHomes();
    void rankHomes();
    // A home met since the ranks were made: ranked anew, and the shown
    // rows' keys moved to the new ranks (their order stays: a new home only
    // goes between the others).
    void rerankHomes();
    // Learns the homes of the model's rows [first, end) and ranks any new one.
    void rankNewHomes(int first, int end);
    std::vector<Entry> sortedEntries();
    void sortAside(int column, Qt::SortOrder order);
    void sortedAside(std::vector<Entry> entries, std::vector<quint32> rankOf, int rows, int column,
                     Qt::SortOrder order);
    // Sets the order and tells the view, the selection and the current row
    // kept on the same numbers.
    void applySort(int column, Qt::SortOrder order, const std::function<void()> &arrange);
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

    // The sort being worked out aside; a newer request, or the list
    // emptied, makes an older one's result stale.
    bool m_sorting = false;
    int m_sortingColumn = -1;
    Qt::SortOrder m_sortingOrder = Qt::AscendingOrder;
    quint64 m_sortRequest = 0;
    std::atomic<bool> m_closing{false};
    QThreadPool m_sorter;
};
