#include "app/NumberListModel.h"

#include "platform/AnsiText.h"

void NumberListModel::appendNumber(const QByteArray &number)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_numbers.append(number);
    endInsertRows();
}

void NumberListModel::appendNumbers(const QList<QByteArray> &numbers)
{
    if (numbers.isEmpty())
        return;
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + int(numbers.size()) - 1);
    m_numbers.append(numbers);
    endInsertRows();
}

void NumberListModel::clear()
{
    if (m_numbers.isEmpty())
        return;
    beginResetModel();
    m_numbers.clear();
    endResetModel();
}

int NumberListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant NumberListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.column() != 0 || index.row() >= count())
        return {};
    return Ansi::toUnicode(m_numbers.at(index.row()));
}

QVariant NumberListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
        return QStringLiteral("手机号码列表");
    return {};
}

Qt::ItemFlags NumberListModel::flags(const QModelIndex &index) const
{
    // Rows can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}
