#include "files/Merge.h"

#include "base/AnsiText.h"
#include "base/Collation.h"
#include "base/Error.h"
#include "base/SystemFile.h"
#include "files/TextLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Lines longer than this get no sort key: they are placed among the others
// one comparison at a time, so that a line of hundreds of megabytes never
// needs a key (and its text in UTF-16) kept beside it.
constexpr qsizetype LongLine = qsizetype(1) << 20;
constexpr qsizetype KeyChunk = qsizetype(4) << 20;
// How often the long loops look at the observer.
constexpr quint32 CheckEvery = 1u << 14;

struct Cancelled
{
};

class Watch
{
public:
    explicit Watch(MergeObserver *observer) : m_observer(observer) {}

    void check() const
    {
        if (m_observer && m_observer->cancelled())
            throw Cancelled();
    }
    void report(MergeStage stage, qint64 done, qint64 total) const
    {
        if (m_observer)
            m_observer->progress(stage, done, total);
    }

private:
    MergeObserver *m_observer;
};

// ---- Number lines
//
// Number files are what gets merged, so lines of at most 16 ASCII digits are
// held as a key instead of as text: one nibble a digit, its value plus one,
// from the top down. Keys then compare as the digit strings compare byte by
// byte, and equal keys are equal lines (digits have no case). Every collation
// orders digit strings byte by byte, so these lines never need the collator
// among themselves, and a file of numbers need not be kept in memory once it
// has been read.
constexpr qsizetype MaxKeyDigits = 16;

bool digitKey(const char *p, qsizetype length, quint64 &key)
{
    if (length > MaxKeyDigits)
        return false;
    quint64 k = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned digit = unsigned(uchar(p[i])) - unsigned('0');
        if (digit > 9)
            return false;
        k |= quint64(digit + 1) << (60 - 4 * i);
    }
    key = k;
    return true;
}

// The digits of a key into out (room for MaxKeyDigits); returns their count.
qsizetype keyDigits(quint64 key, char *out)
{
    qsizetype n = 0;
    for (; n < MaxKeyDigits; ++n) {
        const unsigned nibble = unsigned(key >> (60 - 4 * n)) & 15u;
        if (nibble == 0)
            break;
        out[n] = char('0' + nibble - 1);
    }
    return n;
}

// ---- The case-folded line
//
// A line's folded form, as bytes: each character as the UTF-8 of its simple
// case folding, each undecodable byte as 0xFF and the byte. Two lines are
// repeats exactly when their folded forms are equal. With U+FFFD for each
// undecodable byte instead, the folded forms compare with memcmp as the C
// locale orders lines (code points, case folded). For ASCII it is the line
// in lower case.

const uchar *ubytes(QByteArrayView v)
{
    return reinterpret_cast<const uchar *>(v.data());
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// Eight ASCII bytes in lower case at once.
quint64 lowerWord(quint64 w)
{
    const quint64 high = 0x8080808080808080ull;
    const quint64 aboveZ = w + 0x2525252525252525ull; // high bit set for bytes above 'Z'
    const quint64 fromA = w + 0x3f3f3f3f3f3f3f3full;  // high bit set for bytes from 'A' on
    const quint64 upper = (fromA & ~aboveZ) & high;
    return w | (upper >> 2);
}

int appendUtf8(char16_t c, uchar *out)
{
    if (c < 0x80) {
        out[0] = uchar(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = uchar(0xC0 | (c >> 6));
        out[1] = uchar(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = uchar(0xE0 | (c >> 12));
    out[1] = uchar(0x80 | ((c >> 6) & 0x3F));
    out[2] = uchar(0x80 | (c & 0x3F));
    return 3;
}

// How a folded form shows an undecodable byte: as itself (the tiebreak
// order, which tells such bytes apart), or as U+FFFD (the order of the C
// locale's collation, which does not).
enum class Undecodable { AsByte, AsReplacement };

// The folded form of one character or run of undecodable bytes at p[i];
// returns its length in out (room for 6) and moves i past it.
int foldedPiece(const Ansi::CharTable &table, const uchar *p, qsizetype n, qsizetype &i, uchar *out,
                Undecodable undecodable)
{
    char16_t ch;
    char16_t folded;
    const int length = table.charAt(p, n, i, ch, folded);
    if (ch != Ansi::CharTable::NoChar) {
        i += length;
        return appendUtf8(folded, out);
    }
    int used = 0;
    for (int k = 0; k < length; ++k) {
        if (undecodable == Undecodable::AsByte) {
            out[used++] = 0xFF;
            out[used++] = p[i + k];
        } else {
            used += appendUtf8(u'\xFFFD', out + used);
        }
    }
    i += length;
    return used;
}

// Room for folded forms, reused line after line and never cleared: only
// what was written is read.
class FoldBuffer
{
public:
    uchar *room(size_t size)
    {
        if (size > m_capacity) {
            m_capacity = std::max(size, m_capacity * 2);
            m_data = std::make_unique_for_overwrite<uchar[]>(m_capacity);
        }
        return m_data.get();
    }
    const uchar *data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    void setSize(size_t size) { m_size = size; }

private:
    std::unique_ptr<uchar[]> m_data;
    size_t m_capacity = 0;
    size_t m_size = 0;
};

// The folded form into out.
void foldedForm(QByteArrayView line, FoldBuffer &out, Undecodable undecodable = Undecodable::AsByte)
{
    uchar *const start = out.room(size_t(line.size()) * 3 + 8);
    uchar *o = start;
    const qsizetype n = line.size();
    const uchar *p = ubytes(line);
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            break;
        w = lowerWord(w);
        std::memcpy(o, &w, 8);
        o += 8;
    }
    const Ansi::CharTable &table = Ansi::CharTable::instance();
    while (i < n) {
        if (p[i] < 0x80) {
            *o++ = uchar(asciiLower(char(p[i])));
            ++i;
        } else {
            o += foldedPiece(table, p, n, i, o, undecodable);
        }
    }
    out.setSize(size_t(o - start));
}

// The hash of a line's folded form, made in pieces for a line too long to
// fold whole into memory. Lines that are repeats have the same length, so
// both are hashed one way or both the other.
size_t foldedHash(QByteArrayView line, FoldBuffer &buffer)
{
    constexpr size_t Seed = 0x9e3779b9u;
    if (line.size() <= LongLine) {
        foldedForm(line, buffer);
        return qHashBits(buffer.data(), buffer.size(), Seed);
    }
    constexpr qsizetype Piece = qsizetype(1) << 16;
    uchar *const start = buffer.room(size_t(Piece) * 3 + 8);
    const Ansi::CharTable &table = Ansi::CharTable::instance();
    const uchar *p = ubytes(line);
    const qsizetype n = line.size();
    size_t hash = Seed;
    qsizetype i = 0;
    while (i < n) {
        uchar *o = start;
        const qsizetype end = std::min(n, i + Piece);
        while (i < end) {
            if (p[i] < 0x80) {
                *o++ = uchar(asciiLower(char(p[i])));
                ++i;
            } else {
                o += foldedPiece(table, p, n, i, o, Undecodable::AsByte);
            }
        }
        hash = qHashBits(start, size_t(o - start), hash);
    }
    return hash;
}

// A line's folded form, handed out a byte at a time.
struct FoldedBytes
{
    const uchar *p;
    qsizetype n;
    qsizetype i; // the next byte of the line to fold
    uchar piece[6] = {};
    int length = 0;
    int at = 0;

    // False at the end of the line.
    bool next(const Ansi::CharTable &table, Undecodable undecodable, uchar &out)
    {
        while (at == length) {
            if (i == n)
                return false;
            length = foldedPiece(table, p, n, i, piece, undecodable);
            at = 0;
        }
        out = piece[at++];
        return true;
    }
};

// The folded forms of two lines compared, piece by piece.
int compareFolded(QByteArrayView a, QByteArrayView b, Undecodable undecodable = Undecodable::AsByte)
{
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    const uchar *pa = ubytes(a);
    const uchar *pb = ubytes(b);
    qsizetype i = 0;
    // Common case first: ASCII on both sides, byte by byte.
    while (i < na && i < nb && ((pa[i] | pb[i]) & 0x80) == 0) {
        const char ca = asciiLower(char(pa[i]));
        const char cb = asciiLower(char(pb[i]));
        if (ca != cb)
            return uchar(ca) < uchar(cb) ? -1 : 1;
        ++i;
    }
    const Ansi::CharTable &table = Ansi::CharTable::instance();
    FoldedBytes sideA{pa, na, i};
    FoldedBytes sideB{pb, nb, i};
    for (;;) {
        uchar ca = 0;
        uchar cb = 0;
        const bool endA = !sideA.next(table, undecodable, ca);
        const bool endB = !sideB.next(table, undecodable, cb);
        if (endA || endB)
            return endA && endB ? 0 : endA ? -1 : 1;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

// Lines the collation holds equal without being repeats, in a fixed order:
// by their bytes (a shorter line first where one begins the other).
int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const int c = common > 0 ? std::memcmp(a.data(), b.data(), size_t(common)) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The line as UTF-16 for the collator: U+FFFD for each undecodable byte.
QString collatorText(QByteArrayView line)
{
    QString text(line.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    qsizetype used = 0;
    Ansi::CharTable::instance().forEachChar(line, [&](char16_t ch, char16_t, int length) {
        if (ch != Ansi::CharTable::NoChar) {
            out[used++] = ch;
        } else {
            for (int k = 0; k < length; ++k)
                out[used++] = u'\xFFFD';
        }
    });
    text.resize(used);
    return text;
}

struct Line
{
    const char *bytes;
    qsizetype length;
    QByteArrayView view() const { return QByteArrayView(bytes, length); }
};

// A distinct line's place in the sort: the first 8 bytes of its key, big end
// first, decide most comparisons without touching the rest of the key, which
// is all the key store keeps (8 bytes a line less).
struct SortEntry
{
    static constexpr quint32 NoKey = 0xFFFFFFFFu; // a long line

    quint64 prefix;
    const char *tail; // the key from its ninth byte on
    quint32 keyLength; // the whole key's
    quint32 line;

    bool hasKey() const { return keyLength != NoKey; }
};

quint64 keyPrefix(const char *key, qsizetype length)
{
    uchar first[8] = {};
    std::memcpy(first, key, size_t(std::min<qsizetype>(length, 8)));
    quint64 prefix = 0;
    for (uchar b : first)
        prefix = prefix << 8 | b;
    return prefix;
}

// Two keys whose first 8 bytes are equal, by the rest.
int compareTails(const char *a, qsizetype na, const char *b, qsizetype nb)
{
    const qsizetype common = std::min(na, nb) - 8;
    if (common > 0) {
        const int c = std::memcmp(a, b, size_t(common));
        if (c != 0)
            return c;
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// A whole key against an entry's.
int compareWithEntry(const char *key, qsizetype length, const SortEntry &entry)
{
    const quint64 prefix = keyPrefix(key, length);
    if (prefix != entry.prefix)
        return prefix < entry.prefix ? -1 : 1;
    return compareTails(key + std::min<qsizetype>(length, 8), length, entry.tail, entry.keyLength);
}

// Keys made by one thread, in blocks that never move.
class KeyStore
{
public:
    // Room for at least `size` bytes; the pointer stays valid.
    char *reserve(qsizetype size)
    {
        if (m_free < size) {
            const qsizetype chunk = std::max(size, KeyChunk);
            m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size_t(chunk)));
            m_next = m_chunks.back().get();
            m_free = chunk;
        }
        return m_next;
    }
    qsizetype room() const { return m_free; }
    void take(qsizetype size)
    {
        m_next += size;
        m_free -= size;
    }

private:
    std::vector<std::unique_ptr<char[]>> m_chunks;
    char *m_next = nullptr;
    qsizetype m_free = 0;
};

class Merger
{
public:
    Merger(const UserCollation &collation, const Watch &watch) : m_collation(collation), m_watch(watch) {}

    // Takes the lines of the sources' texts, in order: number lines as keys,
    // other lines once each (the first met of repeats). Texts whose lines all
    // became keys are released.
    void take(std::vector<QByteArray> &texts)
    {
        qint64 totalBytes = 0;
        qsizetype textCount = 0;
        qsizetype numberCount = 0;
        for (const QByteArray &text : texts) {
            totalBytes += text.size();
            forEachTextLine(text, [&](qsizetype from, qsizetype length) {
                quint64 key;
                if (digitKey(text.constData() + from, length, key))
                    ++numberCount;
                else
                    ++textCount;
            });
        }
        // Sized once: growing by doubling would hold the old and the new
        // array at once.
        m_numbers.reserve(size_t(numberCount));
        m_slotMask = 15;
        while (m_slotMask + 1 < quint64(textCount) + quint64(textCount) / 2)
            m_slotMask = m_slotMask * 2 + 1;
        std::vector<quint64> seen(m_slotMask + 1, 0);

        // The table is far bigger than the processor's caches: lines are
        // hashed a batch at a time and their slots fetched ahead, then
        // looked up in order (so the first met of repeats still stays).
        FoldBuffer folded;
        constexpr int Batch = 16;
        Pending batch[Batch];
        int pending = 0;
        const auto lookUp = [&] {
            for (int b = 0; b < pending; ++b)
                __builtin_prefetch(&seen[batch[b].hash & m_slotMask]);
            for (int b = 0; b < pending; ++b)
                addIfNew(batch[b], seen);
            pending = 0;
        };
        qint64 bytesDone = 0;
        quint32 sinceCheck = 0;
        for (QByteArray &text : texts) {
            bool anyText = false;
            forEachTextLine(text, [&](qsizetype from, qsizetype length) {
                if (++sinceCheck == CheckEvery) {
                    sinceCheck = 0;
                    m_watch.check();
                    m_watch.report(MergeStage::Sorting, (bytesDone + from) * 400 / std::max<qint64>(totalBytes, 1),
                                   1000);
                }
                const char *p = text.constData() + from;
                quint64 key;
                if (digitKey(p, length, key)) {
                    m_numbers.push_back(key);
                    return;
                }
                anyText = true;
                const Line line{p, length};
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

    void sort()
    {
        std::sort(m_numbers.begin(), m_numbers.end());
        m_numbers.erase(std::unique(m_numbers.begin(), m_numbers.end()), m_numbers.end());
        m_watch.report(MergeStage::Sorting, 450, 1000);
        m_watch.check();

        makeKeys();
        m_watch.report(MergeStage::Sorting, 800, 1000);
        sortEntries();
        m_watch.report(MergeStage::Sorting, 950, 1000);
        placeLongLines();
        m_watch.report(MergeStage::Sorting, 1000, 1000);
    }

    qsizetype lineCount() const { return qsizetype(m_numbers.size() + m_entries.size()); }

    // Writes the two sorted runs as one; returns the number of lines written.
    qsizetype write(TextLineWriter &writer)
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
            // The lines lie all over the sources' texts in sorted order:
            // fetch them ahead.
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

private:
    struct Pending
    {
        Line line;
        size_t hash;
    };

    void addIfNew(const Pending &pending, std::vector<quint64> &seen)
    {
        const Line &line = pending.line;
        const size_t hash = pending.hash;
        const quint64 tag = quint64(quint32(hash >> 32 ^ hash)) << 32;
        for (quint64 slot = hash & m_slotMask;; slot = (slot + 1) & m_slotMask) {
            const quint64 entry = seen[slot];
            if (entry == 0) {
                m_lines.push_back(line);
                seen[slot] = tag | quint64(m_lines.size()); // index + 1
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

    // Sort keys for every line that is not long, on both cores: each half
    // with a collator of its own.
    void makeKeys()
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
                            m_watch.report(MergeStage::Sorting, 450 + qint64(i - from) * 350 / qint64(to - from),
                                           1000);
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
            m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                           [](const SortEntry &e) { return !e.hasKey(); }),
                            m_entries.end());
        }
    }

    // Two distinct lines with keys: by key, then by their bytes.
    bool entryLess(const SortEntry &a, const SortEntry &b) const
    {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int c = compareTails(a.tail, a.keyLength, b.tail, b.keyLength);
        if (c != 0)
            return c < 0;
        return compareBytes(m_lines[a.line].view(), m_lines[b.line].view()) < 0;
    }

    void sortEntries()
    {
        // Each half on a core of its own, then the two runs merged. The
        // comparisons count themselves so that a cancel is seen mid-sort.
        const auto sortRange = [this](SortEntry *from, SortEntry *to, bool shows, std::exception_ptr &failure) {
            try {
                // About n log2 n comparisons make the sort; the bar follows
                // their count from 800 to 950 (the thread that shows it).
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
                            m_watch.report(MergeStage::Sorting, 800 + std::min<qint64>(done * 150 / expected, 149),
                                           1000);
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
            std::inplace_merge(begin, middle, end, [this](const SortEntry &a, const SortEntry &b) {
                return entryLess(a, b);
            });
        } else {
            sortRange(begin, end, true, failFirst);
            if (failFirst)
                std::rethrow_exception(failFirst);
        }
    }

    // The collation of two texts, ties broken by their bytes.
    int fullCompare(QByteArrayView a, const QString *aText, QByteArrayView b, const QString *bText) const
    {
        if (m_collation.isCodePointOrder()) {
            const int c = compareFolded(a, b, Undecodable::AsReplacement);
            if (c != 0)
                return c;
        } else {
            const QString ownA = aText ? QString() : collatorText(a);
            const QString ownB = bText ? QString() : collatorText(b);
            const int c = m_collation.compare(aText ? *aText : ownA, bText ? *bText : ownB);
            if (c != 0)
                return c;
        }
        return compareBytes(a, b);
    }

    // Each long line goes where a binary search over the sorted lines puts
    // it; its UTF-16 text is made once for its search.
    void placeLongLines()
    {
        for (const quint32 index : m_longLines) {
            m_watch.check();
            const QByteArrayView line = m_lines[index].view();
            const QString text = m_collation.isCodePointOrder() ? QString() : collatorText(line);
            const auto at = std::partition_point(m_entries.begin(), m_entries.end(), [&](const SortEntry &e) {
                return fullCompare(m_lines[e.line].view(), nullptr, line, &text) < 0;
            });
            SortEntry entry{0, nullptr, SortEntry::NoKey, index};
            m_entries.insert(at, entry);
        }
    }

    // Whether number n comes before text line t in the output (a number is
    // never a repeat of a line that is not a number).
    bool numberBefore(qsizetype n, qsizetype t)
    {
        char digits[MaxKeyDigits];
        const qsizetype count = keyDigits(m_numbers[size_t(n)], digits);
        const QByteArrayView number(digits, count);
        const SortEntry &entry = m_entries[size_t(t)];
        const QByteArrayView line = m_lines[entry.line].view();
        if (!entry.hasKey())
            return fullCompare(number, nullptr, line, nullptr) < 0;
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
                return fullCompare(number, nullptr, line, nullptr) < 0;
            c = compareWithEntry(key, length, entry);
        }
        if (c != 0)
            return c < 0;
        return compareBytes(number, line) < 0;
    }

    void writeNumbers(qsizetype from, qsizetype to)
    {
        char digits[MaxKeyDigits];
        for (; from < to; ++from)
            writeLine(QByteArrayView(digits, keyDigits(m_numbers[size_t(from)], digits)));
    }

    void writeLine(QByteArrayView line)
    {
        m_writer->write(line);
        if ((++m_written & 0xFFFF) == 0) {
            m_watch.report(MergeStage::Writing, m_written, m_total);
            if (!m_writer->inPlace())
                m_watch.check();
        }
    }

    const UserCollation &m_collation;
    const Watch &m_watch;
    std::vector<quint64> m_numbers;
    std::vector<Line> m_lines; // distinct text lines, in the order met
    quint64 m_slotMask = 0;
    std::vector<SortEntry> m_entries;
    std::vector<quint32> m_longLines;
    KeyStore m_keys;
    KeyStore m_secondKeys;
    TextLineWriter *m_writer = nullptr;
    qsizetype m_written = 0;
    qsizetype m_total = 0;
};

bool sameFile(const QString &a, const QString &b)
{
    // Asked of the system by the names' own bytes: a name that is not UTF-8
    // must not be taken for another one that Qt decodes alike.
    if (SystemFile::exists(a) && SystemFile::exists(b))
        return SystemFile::sameExistingFile(a, b);
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

} // namespace

MergeResult MergeDataFiles(const QStringList &sources, const QString &output, const UserCollation &collation,
                           MergeObserver *observer, bool nothingReadWritesNothing)
{
    MergeResult result;
    const Watch watch(observer);
    try {
        // Every source is read before the output is opened, so the output may
        // be one of them; the texts stay, and the lines are views into them.
        qint64 total = 0;
        for (const QString &source : sources)
            total += std::max<qint64>(SystemFile::size(source), 0);
        qint64 done = 0;
        std::vector<QByteArray> texts;
        texts.reserve(size_t(sources.size()));
        for (qsizetype i = 0; i < sources.size(); ++i) {
            try {
                watch.check();
                try {
                    texts.push_back(ReadTextFile(sources[i], [&](qint64 got) {
                        done += got;
                        watch.report(MergeStage::Reading, done, total);
                        watch.check();
                    }));
                } catch (const std::bad_alloc &) {
                    throw OutOfMemoryReading(sources[i]);
                }
            } catch (const HarveloError &error) {
                // The sources read so far are still merged and the caller
                // reports this one after the merge, unless the output is a
                // source not read: writing it would lose that file.
                result.sourceFailure = error.message();
                if (i == 0 && nothingReadWritesNothing)
                    return result;
                for (qsizetype unread = i; unread < sources.size(); ++unread) {
                    if (sameFile(sources[unread], output))
                        return result;
                }
                break;
            }
        }

        Merger merger(collation, watch);
        merger.take(texts);
        merger.sort();
        watch.check();
        TextLineWriter writer(output);
        watch.report(MergeStage::Writing, 0, merger.lineCount());
        result.lineCount = merger.write(writer);
        writer.commit();
        watch.report(MergeStage::Writing, result.lineCount, merger.lineCount());
        result.written = true;
    } catch (const Cancelled &) {
        result.cancelled = true;
        result.lineCount = 0;
    }
    return result;
}
