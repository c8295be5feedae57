// The repeat table: each text line's case-folded form is hashed, and an
// open-addressing table of 8-byte slots (the line's number and 32 bits of
// the hash) finds an earlier repeat. The table is sized once from a first
// count of the lines, and is far bigger than the processor's caches, so lines
// are hashed a batch at a time and their slots fetched ahead.
#include "files/merge/DistinctLines.h"

#include "files/TextLines.h"
#include "files/merge/FoldedCompare.h"
#include "files/merge/FoldedText.h"
#include "files/merge/MergeWatch.h"
#include "files/merge/NumberKey.h"
#include "files/merge/NumberLines.h"

namespace Merging {

namespace {

struct Pending
{
    Line line;
    size_t hash;
};

class RepeatTable
{
public:
    RepeatTable(qsizetype textCount, std::vector<Line> &lines) : m_lines(lines)
    {
        m_slotMask = 15;
        while (m_slotMask + 1 < quint64(textCount) + quint64(textCount) / 2)
            m_slotMask = m_slotMask * 2 + 1;
        m_seen.assign(m_slotMask + 1, 0);
    }

    void prefetch(size_t hash) const { __builtin_prefetch(&m_seen[hash & m_slotMask]); }

    void addIfNew(const Pending &pending)
    {
        const Line &line = pending.line;
        const size_t hash = pending.hash;
        const quint64 tag = quint64(quint32(hash >> 32 ^ hash)) << 32;
        for (quint64 slot = hash & m_slotMask;; slot = (slot + 1) & m_slotMask) {
            const quint64 entry = m_seen[slot];
            if (entry == 0) {
                m_lines.push_back(line);
                m_seen[slot] = tag | quint64(m_lines.size()); // index + 1
                return;
            }
            if ((entry & 0xFFFFFFFF00000000ull) == tag) {
                const Line &other = m_lines[size_t(entry & 0xFFFFFFFFu) - 1];
                // Repeats have the same byte length: folding keeps a
                // character's length, undecodable bytes stay as they are.
                if (other.length == line.length && compareFolded(other.view(), line.view()) == 0)
                    return;
            }
        }
    }

private:
    std::vector<Line> &m_lines;
    std::vector<quint64> m_seen;
    quint64 m_slotMask = 0;
};

} // namespace

void takeLines(std::vector<QByteArray> &texts, const Watch &watch, std::vector<quint64> &numbers,
               std::vector<Line> &lines)
{
    qint64 totalBytes = 0;
    qsizetype textCount = 0;
    qsizetype numberCount = 0;
    for (const QByteArray &text : texts) {
        totalBytes += text.size();
        forEachNumberOrTextLine(
            text, [&](quint64, qsizetype) { ++numberCount; }, [&](qsizetype, qsizetype) { ++textCount; });
    }
    // Sized once: growing by doubling would hold the old and the new array
    // at once.
    numbers.reserve(size_t(numberCount));
    RepeatTable seen(textCount, lines);

    // Hashed a batch at a time, then looked up in order (so the first met of
    // repeats still stays).
    FoldBuffer folded;
    constexpr int Batch = 16;
    Pending batch[Batch];
    int pending = 0;
    const auto lookUp = [&] {
        for (int b = 0; b < pending; ++b)
            seen.prefetch(batch[b].hash);
        for (int b = 0; b < pending; ++b)
            seen.addIfNew(batch[b]);
        pending = 0;
    };
    qint64 bytesDone = 0;
    quint32 sinceCheck = 0;
    for (QByteArray &text : texts) {
        bool anyText = false;
        const auto checkNow = [&](qsizetype from) {
            if (++sinceCheck == CheckEvery) {
                sinceCheck = 0;
                watch.check();
                watch.report(MergeStage::Sorting, (bytesDone + from) * 400 / std::max<qint64>(totalBytes, 1), 1000);
            }
        };
        forEachNumberOrTextLine(
            text,
            [&](quint64 key, qsizetype from) {
                checkNow(from);
                numbers.push_back(key);
            },
            [&](qsizetype from, qsizetype length) {
                checkNow(from);
                anyText = true;
                const Line line{text.constData() + from, length};
                batch[pending++] = Pending{line, foldedHash(line.view(), folded)};
                if (pending == Batch)
                    lookUp();
            });
        lookUp();
        bytesDone += text.size();
        if (!anyText)
            text = QByteArray();
    }
}

} // namespace Merging
