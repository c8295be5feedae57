#include "app/NumberListOrder.h"

#include "app/NumberListModel.h"
#include "search/NumberCarrier.h"
#include "search/NumberHome.h"

#include <algorithm>
#include <numeric>

NumberListOrder::NumberListOrder(NumberListModel *source, QObject *parent) : QAbstractProxyModel(parent)
{
    QAbstractProxyModel::setSourceModel(source);
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, &NumberListOrder::sourceRowsAboutToBeInserted);
    connect(source, &QAbstractItemModel::rowsInserted, this, &NumberListOrder::sourceRowsInserted);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        m_shown.clear();
        m_shownAt.clear();
        m_rankOf.clear();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                // Rows changed in place: each is told of by itself when sorted.
                if (!isSorted()) {
                    emit dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight), roles);
                    return;
                }
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    emit dataChanged(index(m_shownAt[std::size_t(row)], topLeft.column()),
                                     index(m_shownAt[std::size_t(row)], bottomRight.column()), roles);
            });
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

NumberListModel *NumberListOrder::source() const
{
    return static_cast<NumberListModel *>(sourceModel());
}

QModelIndex NumberListOrder::index(int row, int column, const QModelIndex &parent) const
{
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex NumberListOrder::parent(const QModelIndex &) const
{
    return {};
}

int NumberListOrder::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : source()->rowCount();
}

int NumberListOrder::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : source()->columnCount();
}

QModelIndex NumberListOrder::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid())
        return {};
    const int row = isSorted() ? m_shown[std::size_t(proxyIndex.row())].row : proxyIndex.row();
    return source()->index(row, proxyIndex.column());
}

QModelIndex NumberListOrder::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const int row = isSorted() ? m_shownAt[std::size_t(sourceIndex.row())] : sourceIndex.row();
    return index(row, sourceIndex.column());
}

void NumberListOrder::rankHomes()
{
    // Homes compare by their GBK bytes, which puts the provinces in pinyin
    // order; a home's rank is computed once, not at every comparison.
    NumberHome &home = NumberHome::shared();
    std::vector<int> ids(std::size_t(home.homeCount()));
    std::iota(ids.begin(), ids.end(), 0);
    std::vector<QByteArray> texts;
    for (int id : ids)
        texts.push_back(home.description(id));
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) { return texts[std::size_t(a)] < texts[std::size_t(b)]; });
    m_rankOf.assign(ids.size(), 0);
    for (std::size_t rank = 0; rank < ids.size(); ++rank)
        m_rankOf[std::size_t(ids[rank])] = quint32(rank);
}

bool NumberListOrder::keyOf(int row, quint64 &key) const
{
    const QByteArrayView number = source()->numberView(row);
    quint64 value = 0;
    if (m_column == NumberListModel::HomeColumn) {
        const int id = NumberHome::shared().homeId(number);
        if (id < 0 || std::size_t(id) >= m_rankOf.size())
            return false;
        value = m_rankOf[std::size_t(id)];
    } else if (m_column == NumberListModel::CarrierColumn) {
        // The carriers in their own order, the unassigned segments last.
        const NumberCarrier::Carrier carrier = NumberCarrier::carrierOf(number);
        value = carrier == NumberCarrier::Unassigned ? quint64(NumberCarrier::CarrierCount) : quint64(carrier);
    } else {
        // Numbers are digits; anything else sorts by its first bytes.
        for (qsizetype i = 0; i < std::min<qsizetype>(number.size(), 19); ++i)
            value = value * 10 + quint64(uchar(number[i]) >= '0' && uchar(number[i]) <= '9' ? number[i] - '0' : 9);
    }
    // Descending keeps rows of equal keys in the order found all the same.
    key = m_order == Qt::AscendingOrder ? value : ~value;
    return true;
}

std::vector<NumberListOrder::Entry> NumberListOrder::sortedEntries()
{
    const int count = source()->rowCount();
    if (m_column == NumberListModel::HomeColumn) {
        // Every row's home known before the homes are ranked: the model
        // learns them aside, and a page may still be on its way.
        NumberHome &home = NumberHome::shared();
        for (int row = 0; row < count; ++row)
            home.homeId(source()->numberView(row));
        rankHomes();
    }
    std::vector<Entry> entries(std::size_t(count), Entry{0, 0});
    for (int row = 0; row < count; ++row) {
        entries[std::size_t(row)].row = row;
        keyOf(row, entries[std::size_t(row)].key);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

void NumberListOrder::sort(int column, Qt::SortOrder order)
{
    if (column >= columnCount())
        column = -1;
    if (column == m_column && (column < 0 || order == m_order))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and the current row, held by the model rows they are
    // on: mapped with the order that is still in place.
    const QModelIndexList before = persistentIndexList();
    QList<QPersistentModelIndex> sources;
    for (const QModelIndex &index : before)
        sources.append(mapToSource(index));
    m_column = column;
    m_order = order;
    if (column < 0) {
        // Back to the order found: the model's rows, one for one.
        m_shown = {};
        m_shownAt = {};
    } else {
        setShown(sortedEntries());
    }
    QModelIndexList after;
    for (const QPersistentModelIndex &index : sources)
        after.append(mapFromSource(index));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void NumberListOrder::setShown(std::vector<Entry> entries)
{
    m_shown = std::move(entries);
    m_shownAt.assign(m_shown.size(), 0);
    for (std::size_t at = 0; at < m_shown.size(); ++at)
        m_shownAt[std::size_t(m_shown[at].row)] = int(at);
}

void NumberListOrder::relayout(std::vector<Entry> entries)
{
    // Rows the model has just added have no place yet: they map to nothing
    // before, and only the rows shown so far carry a selection.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<QPersistentModelIndex> sources;
    for (const QModelIndex &index : before)
        sources.append(index.isValid() && std::size_t(index.row()) < m_shown.size() ? mapToSource(index)
                                                                                    : QModelIndex());
    setShown(std::move(entries));
    QModelIndexList after;
    for (const QPersistentModelIndex &index : sources)
        after.append(mapFromSource(index));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void NumberListOrder::sourceRowsAboutToBeInserted(const QModelIndex &parent, int start, int end)
{
    if (!isSorted())
        beginInsertRows(parent, start, end);
}

void NumberListOrder::sourceRowsInserted(const QModelIndex &, int start, int end)
{
    if (!isSorted()) {
        endInsertRows();
        return;
    }
    std::vector<Entry> added;
    added.reserve(std::size_t(end - start + 1));
    for (int row = start; row <= end; ++row) {
        Entry entry{0, row};
        if (!keyOf(row, entry.key)) {
            // A home not met before: the ranks change, so all rows are sorted again.
            relayout(sortedEntries());
            return;
        }
        added.push_back(entry);
    }
    std::sort(added.begin(), added.end());
    std::vector<Entry> merged;
    merged.reserve(m_shown.size() + added.size());
    std::merge(m_shown.begin(), m_shown.end(), added.begin(), added.end(), std::back_inserter(merged));
    relayout(std::move(merged));
}
