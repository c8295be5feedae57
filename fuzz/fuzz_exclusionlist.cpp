// A number file of the exclusion list, any bytes.
//
// Checked against a plain reading of the rule written with a regular
// expression: each line (CR LF, CR or LF end one) gives its first run of
// exactly 11 ASCII digits beginning with "1" that no other digit touches;
// the set holds those numbers and no other, whatever else is asked of it.
#include "FuzzCheck.h"
#include "search/ExcludedNumbers.h"

#include <QRegularExpression>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text = fuzzBytes(data, size);

    // The lines as the rule cuts them.
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = from;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        lines.append(text.mid(from, end - from));
        from = end + 1;
        if (end < text.size() && text[end] == '\r' && from < text.size() && text[from] == '\n')
            ++from;
    }
    // Latin-1 keeps every byte one character, so the expression sees the bytes.
    static const QRegularExpression number(QStringLiteral("(?<![0-9])1[0-9]{10}(?![0-9])"));
    QSet<QByteArray> expected;
    qsizetype expectedLines = 0;
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = number.match(QString::fromLatin1(line));
        const QByteArray found = match.hasMatch() ? match.captured().toLatin1() : QByteArray();
        FUZZ_CHECK(ExcludedNumbers::numberInLine(line).toByteArray() == found);
        if (!found.isEmpty()) {
            expected.insert(found);
            ++expectedLines;
        }
    }

    ExcludedNumbers numbers;
    // Half the time with room reserved first, as a file's read does.
    if (size % 2)
        numbers.reserve(text.size() / 12 + 1);
    FUZZ_CHECK(numbers.addLines(text) == expectedLines);
    numbers.seal();
    FUZZ_CHECK(numbers.size() == expected.size());
    for (const QByteArray &n : expected)
        FUZZ_CHECK(numbers.contains(n));
    // Every 11-byte window of the input is asked: held only when expected.
    for (qsizetype i = 0; i + 11 <= text.size(); ++i) {
        const QByteArray candidate = text.mid(i, 11);
        FUZZ_CHECK(numbers.contains(candidate) == expected.contains(candidate));
    }
    return 0;
}
