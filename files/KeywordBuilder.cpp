/*
 * Splits box text into lines and multiplies two such lists into one text, word by marker. The
 * exact byte size is worked out first, so that an oversized list is refused before memory is taken
 * for its text and an accepted one is filled without growing.
 */
#include "files/KeywordBuilder.h"

#include "base/Error.h"

QList<QByteArray> BoxLines(QByteArrayView text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype brk = text.indexOf(QByteArrayView("\r\n"), start);
        if (brk < 0)
            break;
        lines.append(text.sliced(start, brk - start).toByteArray());
        start = brk + 2;
    }
    // For "a\r\n\r\nb" the loop has taken a and an empty line and left start at 5, so b is added
    // here.
    if (start < text.size())
        lines.append(text.sliced(start).toByteArray());
    return lines;
}

qint64 KeywordListSize(const QList<QByteArray> &words, const QList<QByteArray> &markers)
{
    // In 64 bits: boxes of a few hundred megabytes each must not wrap round.
    qint64 wordBytes = 0;
    for (const QByteArray &w : words)
        wordBytes += w.size();
    qint64 markerBytes = 0;
    for (const QByteArray &m : markers)
        markerBytes += m.size();
    // Each word is written once per marker and each marker once per word, with a space, CR and LF
    // a line: ab and c with x give 3 * 1 + 1 * 2 + 3 * 2 * 1 = 11 bytes.
    return wordBytes * markers.size() + markerBytes * words.size() + 3 * qint64(words.size()) * markers.size();
}

QByteArray BuildKeywordList(const QList<QByteArray> &words, const QList<QByteArray> &markers)
{
    if (words.isEmpty() || markers.isEmpty())
        return {};
    // Sized once: a long list of categories times a few markers is the usual use.
    const qint64 size = KeywordListSize(words, markers);
    const qint64 lines = qint64(words.size()) * markers.size();
    if (lines > MaxBuiltKeywordLines || size > MaxBuiltKeywordListSize) {
        throw HarveloError(QStringLiteral("关键字列表将有 %1 行、%2 字节，超过了 %3 行或 %4 字节的上限，未创建")
                               .arg(lines)
                               .arg(size)
                               .arg(MaxBuiltKeywordLines)
                               .arg(MaxBuiltKeywordListSize));
    }
    QByteArray list;
    list.reserve(qsizetype(size));
    for (const QByteArray &word : words) {
        for (const QByteArray &marker : markers) {
            list.append(word);
            list.append(' ');
            list.append(marker);
            list.append("\r\n", 2);
        }
    }
    return list;
}
