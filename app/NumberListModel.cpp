#include "app/NumberListModel.h"

#include "base/AnsiText.h"
#include "search/NumberCarrier.h"
#include "search/NumberHome.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {
// Numbers are 11 bytes; a block's buffer is sized for that once.
constexpr qsizetype TypicalRowBytes = 11;
} // namespace

NumberListModel::NumberListModel(QObject *parent) : QAbstractListModel(parent)
{
    m_learner.setMaxThreadCount(1);
    m_learner.setThreadPriority(QThread::IdlePriority);
    m_learner.setObjectName(QStringLiteral("homeLearner"));
}

NumberListModel::~NumberListModel()
{
    // Nothing of the library's may still run when the program ends.
    m_closing.store(true);
    m_learner.clear();
    m_learner.waitForDone();
}

void NumberListModel::store(QByteArrayView number)
{
    if (m_blocks.empty() || int(m_blocks.back().ends.size()) == RowsPerBlock) {
        m_blocks.emplace_back();
        m_blocks.back().bytes.reserve(std::size_t(RowsPerBlock * TypicalRowBytes));
        m_blocks.back().ends.reserve(RowsPerBlock);
    }
    Block &block = m_blocks.back();
    block.bytes.insert(block.bytes.end(), number.begin(), number.end());
    block.ends.push_back(quint32(block.bytes.size()));
    ++m_count;
    ++m_revision;
}

QByteArrayView NumberListModel::viewAt(int row) const
{
    const Block &block = m_blocks[std::size_t(row / RowsPerBlock)];
    const int i = row % RowsPerBlock;
    const qsizetype begin = i == 0 ? 0 : qsizetype(block.ends[std::size_t(i - 1)]);
    return QByteArrayView(block.bytes.data() + begin, qsizetype(block.ends[std::size_t(i)]) - begin);
}

void NumberListModel::learnHomes(int first, int count)
{
    // Aside: a number of a new prefix costs the library some microseconds,
    // which a page of a hundred would add to its listing. The rows in sight
    // are drawn with the homes known so far and again a moment later (see
    // HomeCellDelegate); they are the newest (the list follows its end), so
    // they are learnt first. The learning is work nobody waits for: its one
    // thread runs only where a processor would idle, never taking time from
    // the window or from the display server that shows it.
    if (count <= 0 || !NumberHome::available())
        return;
    if (!m_unlearnt.empty() && m_unlearnt.back().end == first)
        m_unlearnt.back().end = first + count;
    else
        m_unlearnt.push_back({first, first + count});
    learnNext();
}

void NumberListModel::learnNext()
{
    if (m_learning || m_unlearnt.empty())
        return;
    // A batch is small enough to copy at once and large enough that the
    // thread is seldom handed one; rows stay in the model, not in a queue.
    constexpr int BatchRows = 2048;
    RowRange &range = m_unlearnt.back();
    const int first = std::max(range.first, range.end - BatchRows);
    std::vector<char> bytes;
    std::vector<quint32> ends;
    bytes.reserve(std::size_t(range.end - first) * std::size_t(TypicalRowBytes));
    ends.reserve(std::size_t(range.end - first));
    for (int row = first; row < range.end; ++row) {
        const QByteArrayView number = viewAt(row);
        bytes.insert(bytes.end(), number.begin(), number.end());
        ends.push_back(quint32(bytes.size()));
    }
    range.end = first;
    if (range.end == range.first)
        m_unlearnt.pop_back();
    m_learning = true;
    m_learner.start([this, bytes = std::move(bytes), ends = std::move(ends)] {
        NumberHome &home = NumberHome::shared();
        for (std::size_t i = ends.size(); i-- > 0 && !m_closing.load();) {
            const quint32 begin = i == 0 ? 0 : ends[i - 1];
            home.homeId(QByteArrayView(bytes.data() + begin, qsizetype(ends[i] - begin)));
        }
        if (m_closing.load())
            return;
        // The next batch is chosen by the window's thread, which alone
        // touches the rows; a model gone by then takes no call.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_learning = false;
                learnNext();
            },
            Qt::QueuedConnection);
    });
}

void NumberListModel::appendNumber(const QByteArray &number)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    store(number);
    learnHomes(row, 1);
    endInsertRows();
}

void NumberListModel::beginAppending(const QList<QByteArray> &numbers)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row + int(numbers.size()) - 1);
    for (const QByteArray &number : numbers)
        store(number);
    learnHomes(row, int(numbers.size()));
}

void NumberListModel::appendNumbers(const QList<QByteArray> &numbers, const NumberSource &source)
{
    if (numbers.isEmpty())
        return;
    beginAppending(numbers);
    // Before the rows are announced: the journal writes them with their source.
    m_sources.append(qint32(numbers.size()), source);
    endInsertRows();
}

void NumberListModel::appendNumbers(const QList<QByteArray> &numbers, const NumberSources &sources)
{
    if (numbers.isEmpty())
        return;
    beginAppending(numbers);
    const qint32 given = std::min(sources.rowCount(), qint32(numbers.size()));
    for (qint32 run = 0; run < sources.runCount() && sources.runFirstRow(run) < given; ++run)
        m_sources.append(std::min(sources.runEndRow(run), given) - sources.runFirstRow(run), sources.runSource(run));
    m_sources.append(qint32(numbers.size()) - given, {});
    endInsertRows();
}

void NumberListModel::appendPacked(QByteArrayView packed, qsizetype length, const NumberSources &sources)
{
    if (length <= 0 || packed.size() < length)
        return;
    const int rows = int(packed.size() / length);
    const int row = count();
    beginInsertRows(QModelIndex(), row, row + rows - 1);
    for (int i = 0; i < rows; ++i)
        store(packed.sliced(qsizetype(i) * length, length));
    learnHomes(row, rows);
    const qint32 given = std::min(sources.rowCount(), qint32(rows));
    for (qint32 run = 0; run < sources.runCount() && sources.runFirstRow(run) < given; ++run)
        m_sources.append(std::min(sources.runEndRow(run), given) - sources.runFirstRow(run), sources.runSource(run));
    m_sources.append(qint32(rows) - given, {});
    endInsertRows();
}

void NumberListModel::clear()
{
    if (m_count == 0)
        return;
    beginResetModel();
    m_blocks.clear();
    m_unlearnt.clear();
    m_count = 0;
    ++m_revision;
    m_sources.clear();
    endResetModel();
}

QByteArray NumberListModel::numberAt(int row) const
{
    return viewAt(row).toByteArray();
}

QList<QByteArray> NumberListModel::numbers() const
{
    QList<QByteArray> list;
    list.reserve(m_count);
    for (int row = 0; row < m_count; ++row)
        list.append(numberAt(row));
    return list;
}

NumberRows NumberListModel::snapshot() const
{
    qsizetype bytes = 0;
    for (const Block &block : m_blocks)
        bytes += qsizetype(block.bytes.size());
    NumberRows rows;
    rows.reserve(m_count, bytes);
    for (const Block &block : m_blocks)
        rows.appendPacked(QByteArrayView(block.bytes.data(), qsizetype(block.bytes.size())), block.ends.data(),
                          qsizetype(block.ends.size()));
    return rows;
}

// The strings point into the blocks, so clear() leaves them dangling. No zero byte follows a row;
// use size(), not C string functions.
QList<QByteArray> NumberListModel::borrowedNumbers() const
{
    QList<QByteArray> list;
    list.reserve(m_count);
    for (int row = 0; row < m_count; ++row) {
        const QByteArrayView number = viewAt(row);
        list.append(QByteArray::fromRawData(number.data(), number.size()));
    }
    return list;
}

int NumberListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int NumberListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NumberHome::available() ? 3 : 1;
}

QString NumberListModel::sourceText(int row) const
{
    const NumberSource source = m_sources.at(row);
    if (!source.isKnown())
        return QStringLiteral("没有记录这个号码的来源（由旧版本的号码日志恢复）");
    // A keyword may be hundreds of characters; the tooltip shows its start.
    constexpr qsizetype Shown = 80;
    QString keyword = Ansi::toUnicode(source.keyword);
    if (keyword.size() > Shown)
        keyword = keyword.left(Shown) + QStringLiteral("…");
    // One arg() for all: a keyword holding "%2" stays as it is.
    // The address as a person reads it: its keyword in Chinese, not in
    // %XX escapes ("+" is the blank of a query). Only shown; saved files
    // keep the address as it was asked for.
    QByteArray address = source.address;
    if (const qsizetype query = address.indexOf('?'); query >= 0)
        std::replace(address.begin() + query, address.end(), '+', ' ');
    QString text = QStringLiteral("关键字：%1\n页码：第 %2 页（pn=%3）\n网址：%4")
                       .arg(keyword, QString::number(source.page), QString::number(source.pageOffset()),
                            Ansi::toUnicode(QByteArray::fromPercentEncoding(address)));
    if (source.foundAt != 0)
        text += QStringLiteral("\n发现时间：") + QString::fromLatin1(FoundTimeText(source.foundAt));
    return text;
}

QVariant NumberListModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole && index.isValid() && index.row() < count())
        return sourceText(index.row());
    if (role == CarrierIdRole && index.isValid() && index.row() < count())
        return int(NumberCarrier::carrierOf(viewAt(index.row())));
    if ((role == HomeIdRole || role == KnownHomeIdRole) && index.isValid() && index.row() < count()
        && NumberHome::available())
        return role == HomeIdRole ? NumberHome::shared().homeId(viewAt(index.row()))
                                  : NumberHome::shared().knownHomeId(viewAt(index.row()));
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count())
        return {};
    if (index.column() == NumberColumn)
        return Ansi::toUnicode(viewAt(index.row()));
    if (index.column() == HomeColumn && NumberHome::available())
        return Ansi::toUnicode(NumberHome::shared().describe(viewAt(index.row())));
    if (index.column() == CarrierColumn && NumberHome::available())
        return NumberCarrier::name(NumberCarrier::carrierOf(viewAt(index.row())));
    return {};
}

QVariant NumberListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A first click on a header sorts ascending, the way lists sort.
    if (role == Qt::InitialSortOrderRole && orientation == Qt::Horizontal)
        return int(Qt::AscendingOrder);
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal && section == CarrierColumn
        && NumberHome::available())
        return QStringLiteral("号段原属的运营商（原运营商）。携号转网后，号码可能已转到其他运营商。");
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    if (section == NumberColumn)
        return QStringLiteral("手机号码列表");
    if (section == HomeColumn && NumberHome::available())
        return QStringLiteral("归属地");
    if (section == CarrierColumn && NumberHome::available())
        return QStringLiteral("运营商");
    return {};
}

Qt::ItemFlags NumberListModel::flags(const QModelIndex &index) const
{
    // Rows can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}
