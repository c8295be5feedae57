#pragma once
// The merge's rule written out plainly, to check the merge against: every
// line in the order met goes into a sorted list at the place a binary search
// finds, unless a repeat of it is in the list already. Two lines are repeats
// when they are the same line apart from letter case: the same characters
// after simple case folding, and the same bytes where GBK cannot decode them.
// The order is the collation of the texts (U+FFFD for each undecodable byte),
// then, for lines the collation holds equal, their bytes.
#include "base/AnsiText.h"
#include "base/Collation.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>

namespace MergeRule {

// A character (folded) or one undecodable byte.
struct Unit
{
    bool decoded;
    char32_t value; // the folded character, or the byte
};

inline QList<Unit> units(const QByteArray &line)
{
    QList<Unit> out;
    qsizetype at = 0;
    Ansi::CharTable::instance().forEachChar(line, [&](char16_t ch, char16_t folded, int length) {
        if (ch != Ansi::CharTable::NoChar) {
            out.append({true, folded});
        } else {
            for (int k = 0; k < length; ++k)
                out.append({false, uchar(line[at + k])});
        }
        at += length;
    });
    return out;
}

// The same for repeats, different otherwise.
inline QString repeatKey(const QByteArray &line)
{
    QString key;
    for (const Unit &u : units(line)) {
        key.append(QChar(u.decoded ? u'c' : u'b'));
        key.append(QString::number(quint32(u.value)));
        key.append(QLatin1Char(','));
    }
    return key;
}

inline QString collatedText(const QByteArray &line)
{
    QString text;
    qsizetype at = 0;
    Ansi::CharTable::instance().forEachChar(line, [&](char16_t ch, char16_t, int length) {
        for (int k = 0; k < (ch != Ansi::CharTable::NoChar ? 1 : length); ++k)
            text.append(QChar(ch != Ansi::CharTable::NoChar ? ch : u'\xFFFD'));
        at += length;
    });
    return text;
}

inline int tiebreak(const QByteArray &a, const QByteArray &b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

inline bool before(const QByteArray &a, const QByteArray &b, const UserCollation &collation)
{
    const int c = collation.compare(collatedText(a), collatedText(b));
    return c != 0 ? c < 0 : tiebreak(a, b) < 0;
}

inline QList<QByteArray> merge(const QList<QByteArray> &lines, const UserCollation &collation)
{
    QList<QByteArray> sorted;
    QSet<QString> present;
    for (const QByteArray &line : lines) {
        const QString key = repeatKey(line);
        if (present.contains(key))
            continue;
        present.insert(key);
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), line,
                                         [&](const QByteArray &x, const QByteArray &y) { return before(x, y, collation); });
        sorted.insert(at - sorted.begin(), line);
    }
    return sorted;
}

// The list rule of ReadTextLines, written out plainly.
inline QList<QByteArray> textLines(const QByteArray &content)
{
    const qsizetype nul = content.indexOf('\0');
    const QByteArray text = nul < 0 ? content : content.left(nul);
    QList<QByteArray> lines;
    QByteArray line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.append(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line.append(c);
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

} // namespace MergeRule
