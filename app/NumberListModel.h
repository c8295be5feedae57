#pragma once
// The rows of the result list: the harvested numbers as GBK bytes, in the
// order they were listed, under the one column "手机号码列表".
#include <QAbstractListModel>
#include <QByteArray>
#include <QList>

class NumberListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void appendNumber(const QByteArray &number);
    // A page's numbers as one insertion.
    void appendNumbers(const QList<QByteArray> &numbers);
    void clear();
    int count() const { return int(m_numbers.size()); }
    const QList<QByteArray> &numbers() const { return m_numbers; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<QByteArray> m_numbers;
};
