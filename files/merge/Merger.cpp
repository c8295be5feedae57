// Sorting and writing the distinct lines. Keys are made and sorted half on
// each core, each half with a collator of its own, then the halves merged;
// numbers need no collator among themselves, so at the end the number run
// and the text run are merged by galloping, a few collator calls a text line.
#include "files/merge/Merger.h"

#include "base/Collation.h"
#include "files/TextLines.h"
#include "files/merge/CollatorText.h"
#include "files/merge/DistinctLines.h"
#include "files/merge/FoldedText.h"
#include "files/merge/LongLines.h"
#include "files/merge/MergeWatch.h"
#include "files/merge/NumberKey.h"

#include <QStringView>

#include <bit>
#include <exception>
#include <thread>

namespace Merging {

void Merger::take(std::vector<QByteArray> &texts)
{
    takeLines(texts, m_watch, m_numbers, m_lines);
}

void Merger::sort()
{
    std::sort(m_numbers.begin(), m_numbers.end());
    m_numbers.erase(std::unique(m_numbers.begin(), m_numbers.end()), m_numbers.end());
    m_watch.report(MergeStage::Sorting, 450, 1000);
    m_watch.check();

    makeKeys();
    m_watch.report(MergeStage::Sorting, 800, 1000);
    sortEntries();
    m_watch.report(MergeStage::Sorting, 950, 1000);
    placeLongLines(m_longLines, m_lines, m_entries, m_collation, m_watch);
    m_watch.report(MergeStage::Sorting, 1000, 1000);
}

qsizetype Merger::write(TextLineWriter &writer)
{
    const qsizetype numberCount = qsizetype(m_numbers.size());
    const qsizetype textCount = qsizetype(m_entries.size());
    const qsizetype total = numberCount + textCount;
    m_writer = &writer;
    m_total = total;
    qsizetype n = 0;
    qsizetype t = 0;
    while (t < textCount) {
        if (n < numberCount && numberBefore(n, t)) {
            // A run of numbers goes before this text line: find its end by
            // galloping, so a few text lines among millions of numbers cost
            // a few comparisons each, not one per number.
            qsizetype inside = n; // numberBefore(inside, t) holds
            qsizetype step = 1;
            while (inside + step < numberCount && numberBefore(inside + step, t)) {
                inside += step;
                step *= 2;
            }
            qsizetype outside = std::min(inside + step, numberCount);
            while (outside - inside > 1) {
                const qsizetype mid = inside + (outside - inside) / 2;
                (numberBefore(mid, t) ? inside : outside) = mid;
            }
            writeNumbers(n, outside);
            n = outside;
        }
        // The lines lie all over the sources' texts in sorted order: fetch
        // them ahead.
        if (t + 32 < textCount)
            __builtin_prefetch(&m_lines[m_entries[size_t(t + 32)].line]);
        if (t + 16 < textCount)
            __builtin_prefetch(m_lines[m_entries[size_t(t + 16)].line].bytes);
        writeLine(m_lines[m_entries[size_t(t)].line].view());
        ++t;
    }
    writeNumbers(n, numberCount);
    return m_written;
}

// Sort keys for every line that is not long, on both cores: each half with a
// collator of its own.
void Merger::makeKeys()
{
    const size_t count = m_lines.size();
    m_entries.resize(count);
    const auto work = [this](size_t from, size_t to, bool shows, KeyStore &store, const UserCollation &collation,
                             std::vector<quint32> &longLines, std::exception_ptr &failure) {
        try {
            FoldBuffer folded;
            quint32 sinceCheck = 0;
            for (size_t i = from; i < to; ++i) {
                if (++sinceCheck == CheckEvery) {
                    sinceCheck = 0;
                    m_watch.check();
                    // The bar from 450 to 800 (the thread that shows it).
                    if (shows)
                        m_watch.report(MergeStage::Sorting, 450 + qint64(i - from) * 350 / qint64(to - from), 1000);
                }
                SortEntry &entry = m_entries[i];
                entry.line = quint32(i);
                const Line &line = m_lines[i];
                if (line.length > LongLine) {
                    entry.tail = nullptr;
                    entry.keyLength = SortEntry::NoKey;
                    entry.prefix = 0;
                    longLines.push_back(quint32(i));
                    continue;
                }
                qsizetype length;
                char *key;
                if (collation.isCodePointOrder()) {
                    foldedForm(line.view(), folded, Undecodable::AsReplacement);
                    length = qsizetype(folded.size());
                    key = store.reserve(length);
                    if (length > 0)
                        std::memcpy(key, folded.data(), size_t(length));
                } else {
                    const QString text = collatorText(line.view());
                    key = store.reserve(text.size() * 3 + 16);
                    length = collation.sortKey(text, key, store.room());
                    if (length > store.room()) {
                        key = store.reserve(length);
                        length = collation.sortKey(text, key, store.room());
                    }
                }
                entry.prefix = keyPrefix(key, length);
                entry.keyLength = quint32(length);
                entry.tail = key;
                if (length > 8) {
                    std::memmove(key, key + 8, size_t(length - 8));
                    store.take(length - 8);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    };
    const size_t half = count / 2;
    const UserCollation second(m_collation);
    std::vector<quint32> longFirst;
    std::vector<quint32> longSecond;
    std::exception_ptr failFirst;
    std::exception_ptr failSecond;
    if (count >= 4096) {
        std::thread helper([&] { work(half, count, false, m_secondKeys, second, longSecond, failSecond); });
        work(0, half, true, m_keys, m_collation, longFirst, failFirst);
        helper.join();
    } else {
        work(0, count, true, m_keys, m_collation, longFirst, failFirst);
    }
    if (failFirst)
        std::rethrow_exception(failFirst);
    if (failSecond)
        std::rethrow_exception(failSecond);
    m_longLines = std::move(longFirst);
    m_longLines.insert(m_longLines.end(), longSecond.begin(), longSecond.end());
    // Long lines are placed after the sort, one by one.
    if (!m_longLines.empty()) {
        m_entries.erase(
            std::remove_if(m_entries.begin(), m_entries.end(), [](const SortEntry &e) { return !e.hasKey(); }),
            m_entries.end());
    }
}

// Two distinct lines with keys: by key, then by their bytes.
bool Merger::entryLess(const SortEntry &a, const SortEntry &b) const
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    const int c = compareTails(a.tail, a.keyLength, b.tail, b.keyLength);
    if (c != 0)
        return c < 0;
    return compareBytes(m_lines[a.line].view(), m_lines[b.line].view()) < 0;
}

void Merger::sortEntries()
{
    // Each half on a core of its own, then the two runs merged. The
    // comparisons count themselves so that a cancel is seen mid-sort.
    const auto sortRange = [this](SortEntry *from, SortEntry *to, bool shows, std::exception_ptr &failure) {
        try {
            // About n log2 n comparisons make the sort; the bar follows their
            // count from 800 to 950 (the thread that shows it).
            const qint64 n = to - from;
            const qint64 expected = std::max<qint64>(1, n * std::max(1, int(std::bit_width(quint64(n)))));
            qint64 done = 0;
            quint32 calls = 0;
            std::sort(from, to, [&](const SortEntry &a, const SortEntry &b) {
                if (++calls == CheckEvery * 8) {
                    calls = 0;
                    m_watch.check();
                    done += CheckEvery * 8;
                    if (shows)
                        m_watch.report(MergeStage::Sorting, 800 + std::min<qint64>(done * 150 / expected, 149), 1000);
                }
                return entryLess(a, b);
            });
        } catch (...) {
            failure = std::current_exception();
        }
    };
    SortEntry *begin = m_entries.data();
    SortEntry *end = begin + m_entries.size();
    std::exception_ptr failFirst;
    std::exception_ptr failSecond;
    if (m_entries.size() >= 8192) {
        SortEntry *middle = begin + m_entries.size() / 2;
        std::thread helper([&] { sortRange(middle, end, false, failSecond); });
        sortRange(begin, middle, true, failFirst);
        helper.join();
        if (failFirst)
            std::rethrow_exception(failFirst);
        if (failSecond)
            std::rethrow_exception(failSecond);
        m_watch.check();
        std::inplace_merge(begin, middle, end,
                           [this](const SortEntry &a, const SortEntry &b) { return entryLess(a, b); });
    } else {
        sortRange(begin, end, true, failFirst);
        if (failFirst)
            std::rethrow_exception(failFirst);
    }
}

// Whether number n comes before text line t in the output (a number is never
// a repeat of a line that is not a number).
bool Merger::numberBefore(qsizetype n, qsizetype t)
{
    char digits[MaxKeyDigits];
    const qsizetype count = keyDigits(m_numbers[size_t(n)], digits);
    const QByteArrayView number(digits, count);
    const SortEntry &entry = m_entries[size_t(t)];
    const QByteArrayView line = m_lines[entry.line].view();
    if (!entry.hasKey())
        return compareLines(number, nullptr, line, nullptr, m_collation) < 0;
    int c;
    if (m_collation.isCodePointOrder()) {
        c = compareWithEntry(digits, count, entry);
    } else {
        char16_t text[MaxKeyDigits];
        for (qsizetype i = 0; i < count; ++i)
            text[i] = char16_t(digits[i]);
        char key[8 * MaxKeyDigits + 16];
        const qsizetype length = m_collation.sortKey(QStringView(text, count), key, sizeof key);
        if (length > qsizetype(sizeof key)) // never seen; the plain comparison then
            return compareLines(number, nullptr, line, nullptr, m_collation) < 0;
        c = compareWithEntry(key, length, entry);
    }
    if (c != 0)
        return c < 0;
    return compareBytes(number, line) < 0;
}

void Merger::writeNumbers(qsizetype from, qsizetype to)
{
    char digits[MaxKeyDigits];
    for (; from < to; ++from)
        writeLine(QByteArrayView(digits, keyDigits(m_numbers[size_t(from)], digits)));
}

void Merger::writeLine(QByteArrayView line)
{
    m_writer->write(line);
    if ((++m_written & 0xFFFF) == 0) {
        m_watch.report(MergeStage::Writing, m_written, m_total);
        if (!m_writer->inPlace())
            m_watch.check();
    }
}

} // namespace Merging
