#pragma once
// The rows of the result list: the harvested numbers as GBK bytes, in the
// order they were listed, under the column "手机号码列表", and beside each
// its home, "归属地", looked up from the number, and the carrier its
// segment was allocated to, "运营商" (a build without the phone-number
// library has the first column only). Beside the rows, where each was
// found (its tooltip). The carrier is read from the number's first digits
// whenever it is asked for, so it costs the rows no memory.
#include "files/NumberRows.h"
#include "files/NumberSources.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QThreadPool>

#include <atomic>
#include <vector>

class NumberListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Column { NumberColumn, HomeColumn, CarrierColumn };
    // A row's home as a NumberHome id (an int), for the cells that draw it;
    // the known one is -1 while the library has still to be asked.
    static constexpr int HomeIdRole = Qt::UserRole + 1;
    static constexpr int KnownHomeIdRole = Qt::UserRole + 2;
    // A row's carrier as a NumberCarrier::Carrier (an int), always known.
    static constexpr int CarrierIdRole = Qt::UserRole + 3;

    explicit NumberListModel(QObject *parent = nullptr);
    // Stops the learning of homes (a restored list of a million rows takes
    // seconds) and waits for the number at hand.
    ~NumberListModel() override;

    void appendNumber(const QByteArray &number);
    // A page's numbers in one insertion: the view hears of them once.
    void appendNumbers(const QList<QByteArray> &numbers, const NumberSource &source = {});
    // Numbers with their sources, as a journal gives them back.
    void appendNumbers(const QList<QByteArray> &numbers, const NumberSources &sources);
    // Numbers laid end to end, `length` bytes each, with their sources row
    // for row: a restored journal's rows in one insertion, never made into
    // a string a row.
    void appendPacked(QByteArrayView packed, qsizetype length, const NumberSources &sources);
    void clear();
    int count() const { return m_count; }
    QByteArray numberAt(int row) const;
    // The rows, copied out.
    QList<QByteArray> numbers() const;
    // The rows as byte strings that share the model's memory, for a caller
    // that is done with them before the model next changes (saving a
    // million rows should not copy them first).
    QList<QByteArray> borrowedNumbers() const;
    // The rows copied in one piece, for work aside that outlives the rows
    // as they are now (a million rows: the numbers' bytes and 8 a row).
    NumberRows snapshot() const;
    // Counts every change of the rows: equal revisions, the same rows.
    quint64 revision() const { return m_revision; }
    // Where each row was found, row for row.
    const NumberSources &sources() const { return m_sources; }
    // The row's tooltip: its source, as plain text.
    QString sourceText(int row) const;

    // A row's number, valid until the model next changes.
    QByteArrayView numberView(int row) const { return viewAt(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // The rows live in blocks of a fixed number of rows, each block one
    // buffer of bytes: a long list never moves what it holds as it grows,
    // and emptying it frees a few hundred buffers, not a million strings.
    static constexpr int RowsPerBlock = 4096;
    struct Block
    {
        std::vector<char> bytes;
        std::vector<quint32> ends; // where each row of the block ends in `bytes`
    };
    void store(QByteArrayView number);
    // The rows stored and their insertion begun; the caller gives them their
    // sources before it ends the insertion, so that whoever hears of the
    // rows (the journal) finds them.
    void beginAppending(const QList<QByteArray> &numbers);
    // Asks the home of each of `count` rows from `first` aside, so that
    // sorting and counting them later finds every home known.
    void learnHomes(int first, int count);
    // Hands the learning thread the newest rows still to learn, when it has
    // none in hand.
    void learnNext();
    QByteArrayView viewAt(int row) const;

    std::vector<Block> m_blocks;
    int m_count = 0;
    quint64 m_revision = 0;
    NumberSources m_sources;
    QThreadPool m_learner;
    std::atomic<bool> m_closing{false};
    // Rows whose homes are still to be learnt, as ranges of rows [first,
    // end), the newest last. The learning thread holds a copy of at most
    // one batch of them at a time: when no processor is idle (one core, a
    // busy machine) the rows wait here, as two numbers a range, not as
    // copies of every page.
    struct RowRange
    {
        int first;
        int end;
    };
    std::vector<RowRange> m_unlearnt;
    bool m_learning = false;
};
