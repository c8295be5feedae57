// The line readers and the line writer on files of any content.
//
// Input: the file's bytes. Checked against plain readings of the two rules:
// the count (LF ends a line, 0x1A ends the text) and the list (CR LF, CR or
// LF end a line, NUL ends the text), the latter through the whole-file
// reader, the batched reader and the in-memory splitter alike, both through
// the import's one read (on the GBK text of a file that reads as UTF-8);
// the lines written back read as the same lines.
#include "FuzzCheck.h"
#include "base/Error.h"
#include "files/KeywordText.h"
#include "files/TextLines.h"
#include "support/MergeRule.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

qint32 referenceCount(const QByteArray &bytes)
{
    QByteArray text = bytes;
    if (const qsizetype eof = text.indexOf('\x1A'); eof >= 0)
        text.truncate(eof);
    qint32 lines = qint32(text.count('\n'));
    if (!text.isEmpty() && !text.endsWith('\n'))
        ++lines;
    return lines;
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzzBytes(data, size);
    const QString path = folder().filePath(QStringLiteral("lines.txt"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(input) == input.size());
    file.close();

    FUZZ_CHECK(CountFileLines(path) == referenceCount(input));

    const QList<QByteArray> expected = MergeRule::textLines(input);
    FUZZ_CHECK(ReadTextLines(path) == expected);

    // The import's one read: both rules from the same bytes, once they are
    // GBK (a file that reads as UTF-8 is turned into GBK first, and refused
    // where GBK cannot hold a character).
    const GbkText gbk = ToGbkText(input);
    if (!gbk.unencodableLines.isEmpty()) {
        bool refused = false;
        try {
            ReadKeywordFile(path);
        } catch (const HarveloError &) {
            refused = true;
        }
        FUZZ_CHECK(refused);
    } else {
        const KeywordFile keywords = ReadKeywordFile(path);
        FUZZ_CHECK(keywords.fromUtf8 == gbk.fromUtf8);
        FUZZ_CHECK(keywords.count == referenceCount(gbk.text));
        FUZZ_CHECK(keywords.lines.toList() == MergeRule::textLines(gbk.text));
    }

    QList<QByteArray> batched;
    const qsizetype batchSize = size > 0 ? 1 + data[0] % 4 : 1;
    ReadTextLineBatches(path, batchSize, [&](const QList<QByteArray> &batch) {
        FUZZ_CHECK(!batch.isEmpty() && batch.size() <= batchSize);
        for (const QByteArray &line : batch)
            batched.append(QByteArray(line.constData(), line.size()));
    });
    FUZZ_CHECK(batched == expected);

    QList<QByteArray> split;
    forEachTextLine(input, [&](qsizetype from, qsizetype length) { split.append(input.mid(from, length)); });
    FUZZ_CHECK(split == expected);

    // The lines hold no break and no NUL, so written with CR LF they read
    // back as themselves.
    const QString copy = folder().filePath(QStringLiteral("copy.txt"));
    WriteTextLines(copy, expected);
    FUZZ_CHECK(ReadTextLines(copy) == expected);
    if (!input.contains('\x1A'))
        FUZZ_CHECK(CountFileLines(copy) == expected.size());
    return 0;
}
