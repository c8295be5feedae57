// harvelo-cli extract's reading and scan on files of any content: each file
// read in pieces that end at line breaks and scanned piece by piece, one
// number memory for all files.
//
// Input: one byte (bits 0-5: the piece size less one; bit 6: keep
// duplicates; bit 7: harvelo-cli's number set as the memory, else the
// window's), then files separated by form feeds. The input's length picks
// the vector path of the scan (plain, SSE2, AVX2 where there), so that each
// one meets every kind of input. Checked against a plain
// reading: each file cut into lines by the list rule (CR LF, CR or LF end a
// line; a NUL ends the file's text), the lines scanned by the plain scan,
// the files in order.
#include "FuzzCheck.h"
#include "files/TextLines.h"
#include "search/NumberMemory.h"
#include "search/NumberScan.h"
#include "support/MergeRule.h"
#include "support/ScanRule.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype pieceSize = 1 + (data[0] & 0x3F);
    const bool remember = !(data[0] & 0x40);
    const bool cliSet = data[0] & 0x80;
    const QList<QByteArray> files = fuzzParts(fuzzBytes(data + 1, size - 1), '\f');

    const QList<ScanPath> paths = availableScanPaths();
    const ScanPath best = scanPath();
    setScanPath(paths[qsizetype(size % std::size_t(paths.size()))]);

    const MobilePrefixArray prefixes = standardMobilePrefixes();
    NumberMemory seen;
    NumberSet seenByCli;
    ScanRule::Memory reference;
    const QString path = folder().filePath(QStringLiteral("page.txt"));
    for (const QByteArray &content : files) {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size());
        file.close();

        QList<QByteArray> listed;
        QByteArray joined;
        bool lastEndedAtBreak = true;
        ReadTextPieces(path, pieceSize, [&](QByteArrayView piece) {
            // Every piece but the last ends at a break: no line is cut.
            FUZZ_CHECK(!piece.isEmpty() && lastEndedAtBreak);
            lastEndedAtBreak = piece.back() == '\r' || piece.back() == '\n';
            joined += piece;
            const auto list = [&](QByteArrayView number) { listed.append(number.toByteArray()); };
            if (cliSet)
                scanTextNumbers(piece, prefixes, seenByCli, remember, list);
            else
                scanTextNumbers(piece, prefixes, seen, remember, list);
        });
        const qsizetype nul = content.indexOf('\0');
        FUZZ_CHECK(joined == (nul < 0 ? content : content.left(nul)));
        FUZZ_CHECK(listed == ScanRule::scan(MergeRule::textLines(content), reference, remember));
    }
    if (cliSet) {
        FUZZ_CHECK(seenByCli.size() == reference.order.size());
        for (const QByteArray &number : reference.order)
            FUZZ_CHECK(seenByCli.contains(number));
    } else {
        FUZZ_CHECK(seen.toList() == reference.order);
    }
    setScanPath(best);
    return 0;
}
