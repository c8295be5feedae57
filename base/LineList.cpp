/*
 * Keeps many lines in one byte buffer with a table of start offsets, whose last entry marks the
 * end of the last line. Both constructors lead to that shape, and at() cuts a line out between two
 * neighbouring offsets. Copying out and comparing go through at(), so lists whose breaks differ in
 * width still compare equal.
 */
#include "base/LineList.h"

LineList::LineList(const QList<QByteArray> &lines)
{
    qsizetype total = 0;
    for (const QByteArray &line : lines)
        total += line.size() + 1;
    m_text.reserve(total);
    m_starts.reserve(size_t(lines.size()) + 1);
    for (const QByteArray &line : lines) {
        // The lines ab and c give the offsets 0 and 3, then the end mark 5.
        m_starts.push_back(quint32(m_text.size()));
        m_text.append(line);
        m_text.append('\0');
    }
    m_starts.push_back(quint32(m_text.size()));
}

LineList::LineList(QByteArray text, std::vector<quint32> starts) : m_text(std::move(text)), m_starts(std::move(starts))
{
    if (m_starts.size() == 1)
        m_starts.clear();
}

void LineList::clear()
{
    // Fresh objects are assigned because clearing a vector would keep its memory.
    m_text = QByteArray();
    m_starts = std::vector<quint32>();
}

QByteArrayView LineList::at(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < size());
    const qsizetype from = m_starts[size_t(i)];
    qsizetype to = m_starts[size_t(i) + 1];
    // The break, one or two bytes, was overwritten with NUL; the line has none.
    while (to > from && m_text.at(to - 1) == '\0')
        --to;
    return QByteArrayView(m_text.constData() + from, to - from);
}

QList<QByteArray> LineList::toList() const
{
    QList<QByteArray> lines;
    lines.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        lines.append(at(i).toByteArray());
    return lines;
}

bool operator==(const LineList &a, const LineList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}
