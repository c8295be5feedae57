// The data file merge on files of any content, against its rule written out
// plainly (tests/support/MergeRule.h): each line in the order met goes into a
// sorted list unless a repeat of it is there; the same bytes must come out.
//
// A source that reads as UTF-8 (files/KeywordText.h) is merged as its GBK
// text; at the first one holding a character GBK cannot hold the merge
// stops, says so, and writes (if anything) the sources before it.
//
// Input: the first byte picks the locale (C, zh_CN or en_US); the rest is cut
// at each 0x1F into the source files.
#include "FuzzCheck.h"
#include "files/KeywordText.h"
#include "files/Merge.h"
#include "base/Collation.h"
#include "support/MergeRule.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

const UserCollation &collation(std::uint8_t pick)
{
    static const UserCollation c(QStringLiteral("C"));
    static const UserCollation chinese(QStringLiteral("zh_CN"));
    static const UserCollation english(QStringLiteral("en_US"));
    switch (pick % 3) {
    case 0: return c;
    case 1: return chinese;
    default: return english;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const UserCollation &order = collation(data[0]);
    const QList<QByteArray> contents = fuzzParts(fuzzBytes(data + 1, size - 1), '\x1F');
    QStringList sources;
    QList<QByteArray> lines;
    bool refused = false;
    for (qsizetype i = 0; i < contents.size(); ++i) {
        const QString path = folder().filePath(QStringLiteral("source%1.txt").arg(i));
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                   && file.write(contents[i]) == contents[i].size());
        sources.append(path);
        const GbkText text = ToGbkText(contents[i]);
        if (!text.unencodableLines.isEmpty())
            refused = true;
        if (!refused)
            lines += MergeRule::textLines(text.text);
    }
    const QString output = folder().filePath(QStringLiteral("merged.txt"));
    const MergeResult result = MergeDataFiles(sources, output, order);
    FUZZ_CHECK(result.sourceFailure.isEmpty() != refused);
    if (refused && !result.written)
        return 0;
    FUZZ_CHECK(result.written);

    const QList<QByteArray> expected = MergeRule::merge(lines, order);
    QByteArray expectedBytes;
    for (const QByteArray &line : expected)
        expectedBytes += line + "\r\n";
    QFile merged(output);
    FUZZ_CHECK(merged.open(QIODevice::ReadOnly));
    FUZZ_CHECK(merged.readAll() == expectedBytes);
    FUZZ_CHECK(result.lineCount == expected.size());
    return 0;
}
