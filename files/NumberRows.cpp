#include "files/NumberRows.h"

NumberRows NumberRows::fromList(const QList<QByteArray> &numbers)
{
    NumberRows rows;
    qsizetype bytes = 0;
    for (const QByteArray &number : numbers)
        bytes += number.size();
    rows.reserve(numbers.size(), bytes);
    for (const QByteArray &number : numbers)
        rows.append(number);
    return rows;
}

void NumberRows::reserve(qsizetype rows, qsizetype bytes)
{
    m_ends.reserve(std::size_t(rows));
    m_bytes.reserve(bytes);
}

void NumberRows::append(QByteArrayView number)
{
    m_bytes.append(number.data(), number.size());
    m_ends.push_back(m_bytes.size());
}

void NumberRows::appendPacked(QByteArrayView bytes, const quint32 *ends, qsizetype count)
{
    const qsizetype base = m_bytes.size();
    m_bytes.append(bytes.data(), bytes.size());
    for (qsizetype i = 0; i < count; ++i)
        m_ends.push_back(base + qsizetype(ends[i]));
}
