#include "files/KeywordText.h"

#include "base/AnsiText.h"

#include <QStringList>


namespace {

constexpr char Utf8Mark[] = "\xEF\xBB\xBF";

bool isChineseTextChar(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF)
           || (c >= 0x2010 && c <= 0x205E) || c == 0x00B7;
}

// One of the 3755 common hanzi: GB2312's first level, GBK bytes B0A1..D7F9.
bool isCommonHanziGbk(uchar lead, uchar trail)
{
    return lead >= 0xB0 && lead <= 0xD7 && trail >= 0xA1 && trail <= 0xFE && !(lead == 0xD7 && trail > 0xF9);
}

bool allCommonHanziAsGbk(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 >= n || !isCommonHanziGbk(p[i], p[i + 1]))
            return false;
        i += 2;
    }
    return true;
}

bool allCommonHanziAsUtf8(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            continue;
        const QByteArray gbk = Ansi::fromUnicode(QStringView(&c, 1));
        if (gbk.size() != 2 || !isCommonHanziGbk(uchar(gbk[0]), uchar(gbk[1])))
            return false;
    }
    return true;
}

} // namespace

bool IsUtf8Text(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView(Utf8Mark)))
        return true;
    // Decoded by hand, to stop at the first byte that rules UTF-8 out: a
    // GBK file of a hundred megabytes is never turned into text for this.
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    bool beyondAscii = false;
    for (qsizetype i = 0; i < n;) {
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
            least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
            least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        // A character past the BMP takes four bytes, F0..F4 then three of
        // 80..BF: GBK text never runs like that, so an emoji among the
        // keywords tells UTF-8 as surely as a hanzi does (and its line is
        // then refused, GBK having no place for it).
        if (!isChineseTextChar(c) && c < 0x10000)
            return false;
        beyondAscii = true;
        i += length;
    }
    if (!beyondAscii)
        return false;
    return !(allCommonHanziAsGbk(bytes) && !allCommonHanziAsUtf8(QString::fromUtf8(bytes)));
}

GbkText ToGbkText(QByteArray bytes)
{
    GbkText result;
    if (!IsUtf8Text(bytes)) {
        result.text = std::move(bytes);
        return result;
    }
    result.fromUtf8 = true;
    QByteArrayView utf8(bytes);
    if (utf8.startsWith(QByteArrayView(Utf8Mark)))
        utf8 = utf8.sliced(3);
    // A byte that is no UTF-8 after a mark is read as U+FFFD, which GBK
    // cannot hold either: its line is told like any other.
    const QString text = QString::fromUtf8(utf8);
    result.text.reserve(utf8.size());
    qsizetype line = 1;
    qsizetype start = 0;
    const auto takeLine = [&](qsizetype end) {
        const QStringView piece = QStringView(text).sliced(start, end - start);
        const QByteArray gbk = Ansi::fromUnicode(piece);
        if (gbk.count('?') > piece.count(u'?'))
            result.unencodableLines.append(line);
        result.text += gbk;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        takeLine(i);
        qsizetype breakEnd = i + 1;
        if (c == u'\r' && breakEnd < text.size() && text[breakEnd] == u'\n')
            ++breakEnd;
        for (qsizetype j = i; j < breakEnd; ++j)
            result.text += char(text[j].unicode());
        ++line;
        start = breakEnd;
        i = breakEnd - 1;
    }
    takeLine(text.size());
    return result;
}

QString LineNumbersText(const QList<qsizetype> &lines)
{
    QStringList shown;
    for (qsizetype line : lines.mid(0, 10))
        shown.append(QString::number(line));
    QString text = shown.join(QStringLiteral("、"));
    if (lines.size() > shown.size())
        text += QStringLiteral(" 等 %1 行").arg(lines.size());
    return text;
}
