#pragma once
// The list's numbers copied into one buffer, for work that runs while the
// list goes on changing (保存 writes on a thread of its own while a run adds
// rows, or an import empties the list). A copy costs the numbers' bytes and
// one offset a row, and is made with a few large copies, not one string a
// number.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <vector>

class NumberRows
{
public:
    NumberRows() = default;
    static NumberRows fromList(const QList<QByteArray> &numbers);

    void reserve(qsizetype rows, qsizetype bytes);
    void append(QByteArrayView number);
    // Rows whose bytes lie one after another, each ending at ends[i] - base
    // within `bytes`: a block of the list copied at once.
    void appendPacked(QByteArrayView bytes, const quint32 *ends, qsizetype count);

    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    QByteArrayView at(qsizetype row) const
    {
        const qsizetype begin = row == 0 ? 0 : m_ends[std::size_t(row - 1)];
        return QByteArrayView(m_bytes.constData() + begin, m_ends[std::size_t(row)] - begin);
    }

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_ends;
};
