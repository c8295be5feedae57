#pragma once
// Where each number of the result list was found: the keyword searched, the
// result page and its address, and when the run listed it. The journal keeps
// this beside each number and 保存 writes it as CSV.
//
// A page's numbers share one source, and rows are only ever added at the
// end, so the sources are kept as runs of rows: one small record a page, the
// keyword once a keyword, what the addresses share once. A million numbers
// cost a few bytes each, not a copy of a keyword and an address each.
#include <QByteArray>
#include <QByteArrayView>

#include <deque>
#include <functional>
#include <memory>

struct NumberSource
{
    QByteArray keyword;  // GBK, as the requests carried it (trimmed)
    qint32 page = 0;     // as the user counts, 1-based (the request's pn is (page - 1) * 10); 0: not known
    QByteArray address;  // the address the page was requested at
    qint64 foundAt = 0;  // seconds since 1970 (UTC) when the page's numbers were listed; 0: not known

    // Numbers restored from a journal of an older version have no source.
    bool isKnown() const { return page > 0; }
    // The request's "pn" of the page.
    qint32 pageOffset() const { return (page - 1) * 10; }
    bool operator==(const NumberSource &) const = default;
};

// "yyyy-MM-dd HH:mm:ss" in local time; empty for a time not known.
QByteArray FoundTimeText(qint64 foundAt);
// The reverse; 0 for a text that is no such time.
qint64 ParseFoundTime(QByteArrayView text);

class NumberSources
{
public:
    // The next `rows` rows of the list were found at `source` (an unknown
    // one for rows without a source).
    void append(qint32 rows, const NumberSource &source);
    // The next `rows` rows share the last rows' source.
    void lengthenLast(qint32 rows);
    void clear();
    // A copy for work aside (保存 writes one while the list goes on): the
    // list's own may be emptied meanwhile. Costs a few bytes a page.
    NumberSources copy() const;

    qint32 rowCount() const { return m_rows; }
    NumberSource at(qint32 row) const;

    // Runs: rows in a row that share one source, in list order.
    qint32 runCount() const { return qint32(m_runs.size()); }
    qint32 runOf(qint32 row) const;
    qint32 runFirstRow(qint32 run) const { return m_runs[std::size_t(run)].firstRow; }
    qint32 runEndRow(qint32 run) const
    {
        return run + 1 < runCount() ? m_runs[std::size_t(run) + 1].firstRow : m_rows;
    }
    NumberSource runSource(qint32 run) const;

    // The bytes kept for the keywords and what of their addresses is not
    // shared or derived: a run's own pages cost their keywords' bytes.
    qsizetype keptTextBytes() const { return m_textKept; }

private:
    // What the pages of one keyword share. A page's address is split into
    // its frame (what comes before the keyword's word and after the page's
    // offset, the same for every keyword of a run: "http://host/baidu?...
    // &word=" and "&cl=3"), the middle ("%CA%D6...&pn=") and the offset. The
    // middle is not kept when it is the keyword's word as the program's
    // requests encode it, which it is for every page of a run, so a keyword
    // costs its own bytes and this record. An address that does not carry
    // its page's offset is kept whole.
    struct Frame
    {
        QByteArray stem;
        QByteArray tail;
    };
    struct Origin
    {
        const char *text = nullptr; // in m_text: the keyword, then the middle or the whole address
        quint32 keywordBytes = 0;
        quint32 middleBytes = 0;   // kept middle or whole address; 0 with a derived middle
        qint32 frame = -1;         // -1: the address is whole
        bool derivedMiddle = false;

        QByteArrayView keyword() const { return QByteArrayView(text, keywordBytes); }
        QByteArrayView kept() const { return QByteArrayView(text + keywordBytes, middleBytes); }
    };
    bool fits(const Origin &origin, const NumberSource &source) const;
    QByteArray address(const Origin &origin, qint32 page) const;
    const char *keep(QByteArrayView first, QByteArrayView second);
    // 16 bytes: a list of pages of one new number each costs that a number
    // beyond its keywords.
    struct Run
    {
        qint32 firstRow = 0;
        qint32 origin = -1; // -1: no source
        qint32 page = 0;
        quint32 foundAt = 0; // seconds since 1970, which 32 bits hold until 2106; 0: not known
    };
    qint32 originFor(const NumberSource &source);

    // Deques: a long list never copies what it holds as it grows, and holds
    // no more than a block beyond what it uses.
    std::deque<Run> m_runs;
    std::deque<Origin> m_origins;
    std::deque<Frame> m_frames;
    // The origins' bytes, packed in pieces that never move.
    std::deque<std::unique_ptr<char[]>> m_text;
    qsizetype m_textLeft = 0;
    char *m_textNext = nullptr;
    qsizetype m_textKept = 0;
    qint32 m_rows = 0;
};

// The sources of the rows `keep` chooses, in their order, as the rows of a
// list of those rows alone: what a save of some of the list's rows writes
// beside them. Runs of rows stay runs, so it costs a record a page.
NumberSources ChosenSources(const NumberSources &sources, const std::function<bool(qint32 row)> &keep);
