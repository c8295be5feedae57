#include "files/Merge.h"

#include "files/TextLines.h"
#include "platform/AnsiText.h"
#include "platform/Collation.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <vector>

namespace {

// Number files are what gets merged, so lines of at most 16 ASCII digits (and
// the empty line) are held as a key instead of as text: one nibble a digit,
// its value plus one, from the top down. Keys then compare as the digit
// strings compare byte by byte, and equal keys are equal lines. Every
// collation orders digit strings byte by byte, so these lines never need the
// collator among themselves, and a file of numbers need not be kept in memory
// once it has been read.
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

// `order` is the place the line was met, counted over all sources: of equal
// lines the one met first stays.
struct NumberLine
{
    quint64 key;
    quint64 order;
};

struct TextLine
{
    QString text;          // for the collator
    QByteArrayView bytes;  // as written, in its source's text
    quint64 order;
};

class Merger
{
public:
    explicit Merger(const UserCollation &collation) : m_collation(collation) {}

    // Takes the lines of the sources' texts, in order. Texts whose lines all
    // became keys are released.
    void take(std::vector<QByteArray> &texts)
    {
        qsizetype numberCount = 0;
        qsizetype textCount = 0;
        for (const QByteArray &text : texts) {
            forEachTextLine(text, [&](qsizetype from, qsizetype length) {
                quint64 key;
                if (digitKey(text.constData() + from, length, key))
                    ++numberCount;
                else
                    ++textCount;
            });
        }
        // Sized once: growing by doubling would hold the old and the new
        // array at once, half again the memory of the lines.
        m_numbers.reserve(size_t(numberCount));
        m_texts.reserve(size_t(textCount));

        Ansi::Decoder decode;
        quint64 order = 0;
        for (QByteArray &text : texts) {
            const size_t textsBefore = m_texts.size();
            forEachTextLine(text, [&](qsizetype from, qsizetype length) {
                const char *p = text.constData() + from;
                quint64 key;
                if (digitKey(p, length, key)) {
                    m_numbers.push_back({key, order});
                } else {
                    const QByteArrayView bytes(p, length);
                    m_texts.push_back({decode(bytes), bytes, order});
                }
                ++order;
            });
            if (m_texts.size() == textsBefore)
                text = QByteArray();
        }
    }

    void sortAndDropRepeats()
    {
        std::sort(m_numbers.begin(), m_numbers.end(), [](const NumberLine &a, const NumberLine &b) {
            return a.key != b.key ? a.key < b.key : a.order < b.order;
        });
        m_numbers.erase(std::unique(m_numbers.begin(), m_numbers.end(),
                                    [](const NumberLine &a, const NumberLine &b) { return a.key == b.key; }),
                        m_numbers.end());

        std::sort(m_texts.begin(), m_texts.end(), [this](const TextLine &a, const TextLine &b) {
            const int c = m_collation.compare(a.text, b.text);
            return c != 0 ? c < 0 : a.order < b.order;
        });
        m_texts.erase(std::unique(m_texts.begin(), m_texts.end(),
                                  [this](const TextLine &a, const TextLine &b) {
                                      return m_collation.compare(a.text, b.text) == 0;
                                  }),
                      m_texts.end());
    }

    // Writes the two sorted runs as one; returns the number of lines written.
    qsizetype write(TextLineWriter &writer)
    {
        const qsizetype numberCount = qsizetype(m_numbers.size());
        const qsizetype textCount = qsizetype(m_texts.size());
        m_writer = &writer;
        qsizetype n = 0;
        qsizetype t = 0;
        while (t < textCount) {
            if (n < numberCount && goesBefore(n, t)) {
                // A run of numbers goes before this text line: find its end by
                // galloping, so a few text lines among millions of numbers cost
                // a few collator calls each, not one per number.
                qsizetype inside = n; // goesBefore(inside, t) holds
                qsizetype step = 1;
                while (inside + step < numberCount && goesBefore(inside + step, t)) {
                    inside += step;
                    step *= 2;
                }
                qsizetype outside = std::min(inside + step, numberCount);
                while (outside - inside > 1) {
                    const qsizetype mid = inside + (outside - inside) / 2;
                    (goesBefore(mid, t) ? inside : outside) = mid;
                }
                writeNumbers(n, outside);
                n = outside;
            }
            writeText(t++);
        }
        writeNumbers(n, numberCount);
        return m_written;
    }

private:
    QString numberText(qsizetype n) const
    {
        char digits[MaxKeyDigits];
        return QString::fromLatin1(digits, keyDigits(m_numbers[size_t(n)].key, digits));
    }

    // Whether number n comes before text line t in the output.
    bool goesBefore(qsizetype n, qsizetype t) const
    {
        const int c = m_collation.compare(numberText(n), m_texts[size_t(t)].text);
        return c != 0 ? c < 0 : m_numbers[size_t(n)].order < m_texts[size_t(t)].order;
    }

    // Neither kind has repeats left, so only a line of the other kind written
    // just before can equal the next one.
    void writeNumbers(qsizetype from, qsizetype to)
    {
        if (from < to && m_last == Last::Text
            && m_collation.compare(numberText(from), m_texts[size_t(m_lastIndex)].text) == 0)
            ++from;
        char digits[MaxKeyDigits];
        for (; from < to; ++from) {
            m_writer->write(QByteArrayView(digits, keyDigits(m_numbers[size_t(from)].key, digits)));
            ++m_written;
            m_last = Last::Number;
            m_lastIndex = from;
        }
    }

    void writeText(qsizetype t)
    {
        const TextLine &line = m_texts[size_t(t)];
        if (m_last == Last::Number && m_collation.compare(numberText(m_lastIndex), line.text) == 0)
            return;
        m_writer->write(line.bytes);
        ++m_written;
        m_last = Last::Text;
        m_lastIndex = t;
    }

    const UserCollation &m_collation;
    std::vector<NumberLine> m_numbers;
    std::vector<TextLine> m_texts;
    TextLineWriter *m_writer = nullptr;
    enum class Last { Nothing, Number, Text } m_last = Last::Nothing;
    qsizetype m_lastIndex = 0;
    qsizetype m_written = 0;
};

} // namespace

MergeResult MergeDataFiles(const QStringList &sources, const QString &output, const UserCollation &collation)
{
    MergeResult result;
    // Every source is read before the output is opened, so the output may be
    // one of them; the texts stay, and the lines are views into them.
    std::vector<QByteArray> texts;
    texts.reserve(size_t(sources.size()));
    for (const QString &source : sources) {
        try {
            texts.push_back(ReadTextFile(source));
        } catch (const HarveloError &error) {
            // The sources read so far are still merged; the caller reports
            // this one after the merge.
            result.sourceFailure = error.message();
            break;
        }
    }

    Merger merger(collation);
    merger.take(texts);
    merger.sortAndDropRepeats();
    TextLineWriter writer(output);
    result.lineCount = merger.write(writer);
    writer.commit();
    return result;
}
