#include "files/KeywordBuilder.h"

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
    if (start < text.size())
        lines.append(text.sliced(start).toByteArray());
    return lines;
}

QByteArray BuildKeywordList(const QList<QByteArray> &words, const QList<QByteArray> &markers)
{
    if (words.isEmpty() || markers.isEmpty())
        return {};
    // Sized once: a long list of categories times a few markers is the usual use.
    qsizetype wordBytes = 0;
    for (const QByteArray &w : words)
        wordBytes += w.size();
    qsizetype markerBytes = 0;
    for (const QByteArray &m : markers)
        markerBytes += m.size();
    QByteArray list;
    list.reserve(wordBytes * markers.size() + markerBytes * words.size() + 3 * words.size() * markers.size());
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
