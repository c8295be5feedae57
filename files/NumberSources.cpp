#include "files/NumberSources.h"

#include <QDateTime>

#include <algorithm>
#include <cstdint>

namespace {
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

QByteArray FoundTimeText(qint64 foundAt)
{
    if (foundAt == 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(foundAt).toString(TimeFormat).toLatin1();
}

qint64 ParseFoundTime(QByteArrayView text)
{
    // Read by hand: a journal of a long run has a time a page, and Qt's
    // format parser costs tens of microseconds each at start-up.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return 0;
    bool ok = true;
    const auto number = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            ok = ok && text[i] >= '0' && text[i] <= '9';
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!ok || !date.isValid() || !time.isValid())
        return 0;
    // Local time goes through the C library, which looks at the zone file
    // again each call; the times of a journal's pages fall in few hours, so
    // an hour's start is worked out once.
    struct Hour
    {
        QDate date;
        int hour = -1;
        qint64 start = 0;
    };
    thread_local Hour last;
    if (last.date != date || last.hour != time.hour()) {
        const QDateTime start(date, QTime(time.hour(), 0));
        if (!start.isValid())
            return 0;
        last = Hour{date, time.hour(), start.toSecsSinceEpoch()};
    }
    return last.start + time.minute() * 60 + time.second();
}

bool NumberSources::Origin::fits(const NumberSource &source) const
{
    if (QByteArrayView(source.keyword) != keyword())
        return false;
    if (!numbered)
        return QByteArrayView(source.address) == head();
    const QByteArrayView address(source.address);
    if (!address.startsWith(head()) || !address.endsWith(tail()))
        return false;
    const qsizetype middle = address.size() - head().size() - tail().size();
    return middle > 0 && address.sliced(head().size(), middle) == QByteArray::number(source.pageOffset());
}

QByteArray NumberSources::Origin::address(qint32 page) const
{
    if (!numbered)
        return head().toByteArray();
    return head().toByteArray() + QByteArray::number((page - 1) * 10) + tail().toByteArray();
}

qint32 NumberSources::originFor(const NumberSource &source)
{
    // The pages of a keyword come one after another, so the last origin is
    // the only one worth asking.
    if (!m_origins.empty() && m_origins.back().fits(source))
        return qint32(m_origins.size()) - 1;

    Origin origin;
    const QByteArrayView address(source.address);
    const QByteArray offset = "pn=" + QByteArray::number(source.pageOffset());
    qsizetype at = address.size();
    // The last "pn=<offset>" not followed by another digit.
    while ((at = address.lastIndexOf(offset, at - 1)) >= 0) {
        const qsizetype after = at + offset.size();
        if (after == address.size() || address[after] < '0' || address[after] > '9')
            break;
        if (at == 0) {
            at = -1;
            break;
        }
    }
    origin.keywordBytes = qint32(source.keyword.size());
    origin.text = source.keyword;
    if (at >= 0) {
        origin.numbered = true;
        origin.headBytes = qint32(at + 3);
        origin.text.append(address.first(at + 3));
        origin.text.append(address.sliced(at + offset.size()));
    } else {
        origin.headBytes = qint32(address.size());
        origin.text.append(address);
    }
    origin.text.squeeze();
    m_origins.push_back(std::move(origin));
    return qint32(m_origins.size()) - 1;
}

void NumberSources::append(qint32 rows, const NumberSource &source)
{
    if (rows <= 0)
        return;
    Run run;
    run.firstRow = m_rows;
    if (source.isKnown()) {
        run.origin = originFor(source);
        run.page = source.page;
        run.foundAt = source.foundAt > 0 && source.foundAt <= qint64(UINT32_MAX) ? quint32(source.foundAt) : 0;
    }
    m_rows += rows;
    // Rows that continue the last run's source (a journal reads a page one
    // line at a time) lengthen it.
    if (!m_runs.empty()) {
        const Run &last = m_runs.back();
        if (last.origin == run.origin && last.page == run.page && last.foundAt == run.foundAt)
            return;
    }
    m_runs.push_back(run);
}

void NumberSources::lengthenLast(qint32 rows)
{
    if (m_runs.empty())
        m_runs.push_back(Run{});
    m_rows += std::max(rows, 0);
}

void NumberSources::clear()
{
    m_runs.clear();
    m_origins.clear();
    m_rows = 0;
}

qint32 NumberSources::runOf(qint32 row) const
{
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), row,
                                        [](qint32 r, const Run &run) { return r < run.firstRow; });
    return qint32(after - m_runs.begin()) - 1;
}

NumberSource NumberSources::runSource(qint32 run) const
{
    const Run &r = m_runs[std::size_t(run)];
    if (r.origin < 0)
        return {};
    const Origin &origin = m_origins[std::size_t(r.origin)];
    NumberSource source;
    source.keyword = origin.keyword().toByteArray();
    source.page = r.page;
    source.address = origin.address(r.page);
    source.foundAt = r.foundAt;
    return source;
}

NumberSource NumberSources::at(qint32 row) const
{
    if (row < 0 || row >= m_rows)
        return {};
    return runSource(runOf(row));
}
