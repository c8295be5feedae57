// The text the browser engine hands over for a page, as the search turns it
// into lines: converted to GBK, then cut into lines.
//
// Input: UTF-16 (little endian) text, as the engine's text arrives. Checked
// against a plain reading: every character becomes its own GBK bytes, except
// the spaces GBK has no code for (U+00A0, U+2000 to U+200A, U+202F, U+205F),
// which become a plain space; the bytes are cut at CR LF only, each line to
// its first 4096 bytes, the text after the last CR LF a line when not empty.
// The same text in the engine's own form, blocks ending in a bare LF, as a
// tick reads it (readPageText): every LF ends a line, a CR right before it
// belonging to the break; the lines otherwise as above.
#include "FuzzCheck.h"
#include "base/AnsiText.h"
#include "search/PageReading.h"
#include "search/PageText.h"

#include <QHash>
#include <QString>

namespace {

bool unmappedSpace(char16_t c)
{
    return c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F;
}

// The lines of GBK bytes whose breaks are LF, or CR LF.
QList<QByteArray> lfLines(const QByteArray &text, qsizetype cut)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype at; (at = text.indexOf('\n', start)) >= 0; start = at + 1) {
        QByteArray line = text.mid(start, at - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line.left(cut));
    }
    if (start < text.size())
        lines.append(text.mid(start).left(cut));
    return lines;
}

// One character converted on its own; remembered, since a converter is
// made for every conversion and a page has few distinct characters.
QByteArray encodedAlone(QStringView ch)
{
    static QHash<QString, QByteArray> known;
    const QString key = ch.toString();
    auto it = known.constFind(key);
    if (it == known.cend())
        it = known.insert(key, Ansi::fromUnicode(ch));
    return *it;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));

    QByteArray expected;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        if (length == 1 && unmappedSpace(text[i].unicode()))
            expected += ' ';
        else
            expected += encodedAlone(QStringView(text).sliced(i, length));
        i += length;
    }
    const QByteArray bytes = pageTextToAnsi(text);
    FUZZ_CHECK(bytes == expected);
    FUZZ_CHECK(splitPageText(bytes) == crlfLines(expected, 4096));
    FUZZ_CHECK(readPageText(text, false, standardMobilePrefixes()).lines == crlfLines(expected, 4096));
    FUZZ_CHECK(readPageText(text, true, standardMobilePrefixes()).lines == lfLines(expected, 4096));
    return 0;
}
