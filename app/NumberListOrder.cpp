#include "app/NumberListOrder.h"

#include "app/NumberListModel.h"
#include "search/NumberCarrier.h"
#include "search/NumberHome.h"

#include <algorithm>
#include <numeric>

NumberListOrder::NumberListOrder(NumberListModel *source, QObject *parent) : QAbstractProxyModel(parent)
{
    m_sorter.setMaxThreadCount(1);
    m_sorter.setObjectName(QStringLiteral("listSorter"));
    QAbstractProxyModel::setSourceModel(source);
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, &NumberListOrder::sourceRowsAboutToBeInserted);
    connect(source, &QAbstractItemModel::rowsInserted, this, &NumberListOrder::sourceRowsInserted);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        m_shown.clear();
        m_shownAt.clear();
        m_rankOf.clear();
        // A sort on its way sorted rows that are gone: the empty list takes
        // the order asked for at once.
        const bool wasSorting = std::exchange(m_sorting, false);
        if (wasSorting) {
            ++m_sortRequest;
            m_column = m_sortingColumn;
            m_order = m_sortingOrder;
        }
        endResetModel();
        if (wasSorting)
            emit sortingChanged(false);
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

NumberListOrder::~NumberListOrder()
{
    m_closing.store(true);
    m_sorter.clear();
    m_sorter.waitForDone();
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

std::vector<quint32> NumberListOrder::rankedHomes()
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
    std::vector<quint32> rankOf(ids.size(), 0);
    for (std::size_t rank = 0; rank < ids.size(); ++rank)
        rankOf[std::size_t(ids[rank])] = quint32(rank);
    return rankOf;
}

void NumberListOrder::rankHomes()
{
    m_rankOf = rankedHomes();
}

void NumberListOrder::rerankHomes()
{
    const std::vector<quint32> before = std::move(m_rankOf);
    rankHomes();
    std::vector<quint32> newRankOfOld(before.size(), 0);
    for (std::size_t id = 0; id < before.size(); ++id)
        newRankOfOld[before[id]] = m_rankOf[id];
    for (Entry &entry : m_shown) {
        const quint64 rank = m_order == Qt::AscendingOrder ? entry.key : ~entry.key;
        const quint64 moved = rank < newRankOfOld.size() ? newRankOfOld[std::size_t(rank)] : rank;
        entry.key = m_order == Qt::AscendingOrder ? moved : ~moved;
    }
}

bool NumberListOrder::keyFor(QByteArrayView number, int column, Qt::SortOrder order, const std::vector<quint32> &rankOf,
                             quint64 &key)
{
    quint64 value = 0;
    if (column == NumberListModel::HomeColumn) {
        const int id = NumberHome::shared().homeId(number);
        if (id < 0 || std::size_t(id) >= rankOf.size())
            return false;
        value = rankOf[std::size_t(id)];
    } else if (column == NumberListModel::CarrierColumn) {
        // The carriers in their own order, the unassigned segments last.
        const NumberCarrier::Carrier carrier = NumberCarrier::carrierOf(number);
        value = carrier == NumberCarrier::Unassigned ? quint64(NumberCarrier::CarrierCount) : quint64(carrier);
    } else {
        // Numbers are digits; anything else sorts by its first bytes.
        for (qsizetype i = 0; i < std::min<qsizetype>(number.size(), 19); ++i)
            value = value * 10 + quint64(uchar(number[i]) >= '0' && uchar(number[i]) <= '9' ? number[i] - '0' : 9);
    }
    // Descending keeps rows of equal keys in the order found all the same.
    key = order == Qt::AscendingOrder ? value : ~value;
    return true;
}

bool NumberListOrder::keyOf(int row, quint64 &key) const
{
    return keyFor(source()->numberView(row), m_column, m_order, m_rankOf, key);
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

void NumberListOrder::rankNewHomes(int first, int end)
{
    if (m_column != NumberListModel::HomeColumn)
        return;
    NumberHome &home = NumberHome::shared();
    bool fresh = false;
    for (int row = first; row < end; ++row) {
        const int id = home.homeId(source()->numberView(row));
        fresh = fresh || id < 0 || std::size_t(id) >= m_rankOf.size();
    }
    // A home not met before: the ranks change, not the order of the rows
    // already shown.
    if (fresh)
        rerankHomes();
}

void NumberListOrder::applySort(int column, Qt::SortOrder order, const std::function<void()> &arrange)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The selection and the current row, held by the model rows they are
    // on: mapped with the order that is still in place.
    const QModelIndexList before = persistentIndexList();
    QList<QPersistentModelIndex> sources;
    for (const QModelIndex &index : before)
        sources.append(mapToSource(index));
    m_column = column;
    m_order = order;
    arrange();
    QModelIndexList after;
    for (const QPersistentModelIndex &index : sources)
        after.append(mapFromSource(index));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant NumberListOrder::headerData(int section, Qt::Orientation orientation, int role) const
{
    QVariant data = QAbstractProxyModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == m_column)
        return QString(data.toString() + (m_order == Qt::AscendingOrder ? QStringLiteral(" ▲") : QStringLiteral(" ▼")));
    return data;
}

void NumberListOrder::sort(int column, Qt::SortOrder order)
{
    if (column >= columnCount())
        column = -1;
    const bool asked = m_sorting ? column == m_sortingColumn && (column < 0 || order == m_sortingOrder)
                                 : column == m_column && (column < 0 || order == m_order);
    if (asked)
        return;
    // Whatever was being sorted aside is stale now.
    const bool wasSorting = std::exchange(m_sorting, false);
    ++m_sortRequest;
    if (column >= 0 && source()->rowCount() >= SortAsideRows) {
        sortAside(column, order);
        return;
    }
    applySort(column, order, [this, column] {
        if (column < 0) {
            // Back to the order found: the model's rows, one for one.
            m_shown = {};
            m_shownAt = {};
        } else {
            setShown(sortedEntries());
        }
    });
    if (wasSorting)
        emit sortingChanged(false);
}

void NumberListOrder::sortAside(int column, Qt::SortOrder order)
{
    // The rows at hand, copied out: the model may grow meanwhile, and only
    // the window's thread reads it.
    const int rows = source()->rowCount();
    std::vector<char> bytes;
    std::vector<quint32> ends;
    bytes.reserve(std::size_t(rows) * 11);
    ends.reserve(std::size_t(rows));
    for (int row = 0; row < rows; ++row) {
        const QByteArrayView number = source()->numberView(row);
        bytes.insert(bytes.end(), number.begin(), number.end());
        ends.push_back(quint32(bytes.size()));
    }
    m_sorting = true;
    m_sortingColumn = column;
    m_sortingOrder = order;
    const quint64 request = m_sortRequest;
    emit sortingChanged(true);
    m_sorter.start([this, bytes = std::move(bytes), ends = std::move(ends), rows, column, order, request] {
        const auto numberAt = [&](std::size_t i) {
            const quint32 begin = i == 0 ? 0 : ends[i - 1];
            return QByteArrayView(bytes.data() + begin, qsizetype(ends[i] - begin));
        };
        std::vector<quint32> rankOf;
        if (column == NumberListModel::HomeColumn) {
            NumberHome &home = NumberHome::shared();
            for (std::size_t i = 0; i < ends.size() && !m_closing.load(); ++i)
                home.homeId(numberAt(i));
            rankOf = rankedHomes();
        }
        std::vector<Entry> entries(ends.size(), Entry{0, 0});
        for (std::size_t i = 0; i < ends.size() && !m_closing.load(); ++i) {
            entries[i].row = int(i);
            keyFor(numberAt(i), column, order, rankOf, entries[i].key);
        }
        if (m_closing.load())
            return;
        std::sort(entries.begin(), entries.end());
        QMetaObject::invokeMethod(
            this,
            [this, entries = std::move(entries), rankOf = std::move(rankOf), rows, column, order, request]() mutable {
                if (request == m_sortRequest && m_sorting)
                    sortedAside(std::move(entries), std::move(rankOf), rows, column, order);
            },
            Qt::QueuedConnection);
    });
}

void NumberListOrder::sortedAside(std::vector<Entry> entries, std::vector<quint32> rankOf, int rows, int column,
                                  Qt::SortOrder order)
{
    m_sorting = false;
    applySort(column, order, [&] {
        m_rankOf = std::move(rankOf);
        // Rows listed while the sort was worked out go in as a page does.
        m_shown = std::move(entries);
        rankNewHomes(rows, source()->rowCount());
        entries = std::move(m_shown);
        std::vector<Entry> added;
        for (int row = rows; row < source()->rowCount(); ++row) {
            Entry entry{0, row};
            keyOf(row, entry.key);
            added.push_back(entry);
        }
        if (added.empty()) {
            setShown(std::move(entries));
            return;
        }
        std::sort(added.begin(), added.end());
        std::vector<Entry> merged;
        merged.reserve(entries.size() + added.size());
        std::merge(entries.begin(), entries.end(), added.begin(), added.end(), std::back_inserter(merged));
        setShown(std::move(merged));
    });
    emit sortingChanged(false);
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
    rankNewHomes(start, end + 1);
    for (int row = start; row <= end; ++row) {
        Entry entry{0, row};
        keyOf(row, entry.key);
        added.push_back(entry);
    }
    std::sort(added.begin(), added.end());
    std::vector<Entry> merged;
    merged.reserve(m_shown.size() + added.size());
    std::merge(m_shown.begin(), m_shown.end(), added.begin(), added.end(), std::back_inserter(merged));
    relayout(std::move(merged));
}
