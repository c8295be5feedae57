#include "files/NumberSources.h"

#include "search/RequestUrl.h"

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

namespace {
constexpr qsizetype TextPiece = 64 * 1024;

// Whether `middle` is the keyword encoded as the program's requests encode
// it, followed by `end`.
bool isEncodedKeyword(QByteArrayView middle, QByteArrayView keyword, QByteArrayView end)
{
    const QByteArray encoded = UrlEncodeKeyword(keyword);
    return middle.startsWith(encoded) && middle.sliced(encoded.size()) == end;
}

// What stands between the word and the offset.
const QByteArray OffsetKey = QByteArrayLiteral("&pn=");
} // namespace

const char *NumberSources::keep(QByteArrayView first, QByteArrayView second)
{
    const qsizetype size = first.size() + second.size();
    if (size > m_textLeft) {
        const qsizetype piece = std::max(size, TextPiece);
        m_text.push_back(std::make_unique<char[]>(std::size_t(piece)));
        m_textNext = m_text.back().get();
        m_textLeft = piece;
    }
    char *at = m_textNext;
    std::copy(first.begin(), first.end(), at);
    std::copy(second.begin(), second.end(), at + first.size());
    m_textNext += size;
    m_textLeft -= size;
    m_textKept += size;
    return at;
}

bool NumberSources::fits(const Origin &origin, const NumberSource &source) const
{
    if (QByteArrayView(source.keyword) != origin.keyword())
        return false;
    const QByteArrayView address(source.address);
    if (origin.frame < 0)
        return address == origin.kept();
    const Frame &frame = m_frames[std::size_t(origin.frame)];
    if (!address.startsWith(frame.stem) || !address.endsWith(frame.tail))
        return false;
    const QByteArray offset = QByteArray::number(source.pageOffset());
    const qsizetype middle = address.size() - frame.stem.size() - frame.tail.size() - offset.size();
    if (middle < 0 || address.sliced(frame.stem.size() + middle, offset.size()) != offset)
        return false;
    const QByteArrayView between = address.sliced(frame.stem.size(), middle);
    return origin.derivedMiddle ? isEncodedKeyword(between, origin.keyword(), OffsetKey) : between == origin.kept();
}

QByteArray NumberSources::address(const Origin &origin, qint32 page) const
{
    if (origin.frame < 0)
        return origin.kept().toByteArray();
    const Frame &frame = m_frames[std::size_t(origin.frame)];
    QByteArray address = frame.stem;
    if (origin.derivedMiddle) {
        address.append(UrlEncodeKeyword(origin.keyword()));
        address.append(OffsetKey);
    } else {
        address.append(origin.kept());
    }
    address.append(QByteArray::number((page - 1) * 10));
    address.append(frame.tail);
    return address;
}

qint32 NumberSources::originFor(const NumberSource &source)
{
    // The pages of a keyword come one after another, so the last origin is
    // the only one worth asking.
    if (!m_origins.empty() && fits(m_origins.back(), source))
        return qint32(m_origins.size()) - 1;

    Origin origin;
    origin.keywordBytes = quint32(source.keyword.size());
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
    if (at < 0) {
        origin.middleBytes = quint32(address.size());
        origin.text = keep(source.keyword, address);
        m_origins.push_back(origin);
        return qint32(m_origins.size()) - 1;
    }
    // The frame: up to the "=" of the value before the offset's key, and
    // what follows the offset's digits.
    const qsizetype headEnd = at + 3;
    const qsizetype stemEnd = at > 0 ? address.first(at).lastIndexOf('=') + 1 : 0;
    const QByteArrayView stem = address.first(stemEnd);
    const QByteArrayView tail = address.sliced(at + offset.size());
    if (m_frames.empty() || m_frames.back().stem != stem || m_frames.back().tail != tail)
        m_frames.push_back(Frame{stem.toByteArray(), tail.toByteArray()});
    origin.frame = qint32(m_frames.size()) - 1;
    const QByteArrayView middle = address.sliced(stemEnd, headEnd - stemEnd);
    origin.derivedMiddle = isEncodedKeyword(middle, source.keyword, OffsetKey);
    origin.middleBytes = origin.derivedMiddle ? 0 : quint32(middle.size());
    origin.text = keep(source.keyword, origin.derivedMiddle ? QByteArrayView() : middle);
    m_origins.push_back(origin);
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
    m_frames.clear();
    m_text.clear();
    m_textLeft = 0;
    m_textNext = nullptr;
    m_textKept = 0;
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
    source.address = address(origin, r.page);
    source.foundAt = r.foundAt;
    return source;
}

NumberSource NumberSources::at(qint32 row) const
{
    if (row < 0 || row >= m_rows)
        return {};
    return runSource(runOf(row));
}

NumberSources ChosenSources(const NumberSources &sources, const std::function<bool(qint32 row)> &keep)
{
    NumberSources chosen;
    for (qint32 run = 0; run < sources.runCount(); ++run) {
        qint32 kept = 0;
        for (qint32 row = sources.runFirstRow(run); row < sources.runEndRow(run); ++row)
            kept += keep(row) ? 1 : 0;
        if (kept > 0)
            chosen.append(kept, sources.runSource(run));
    }
    return chosen;
}

NumberSources NumberSources::copy() const
{
    // Record for record, not source by source: a million rows have a
    // hundred thousand runs, whose addresses need not be made and split
    // again on the window's thread. Only the kept texts move, into pieces
    // of the copy's own.
    NumberSources copied;
    copied.m_runs = m_runs;
    copied.m_frames = m_frames;
    copied.m_origins = m_origins;
    for (Origin &origin : copied.m_origins)
        origin.text = copied.keep(origin.keyword(), origin.kept());
    copied.m_rows = m_rows;
    return copied;
}
