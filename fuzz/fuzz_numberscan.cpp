// The number scan together with the number memory, over pages of any text.
//
// Input: one byte of flags (bit i: remember numbers on page i), then pages
// separated by form feeds, lines separated by LF. A line starting with "#"
// is appended to the memory as it is (entries that are not 11 digits) before
// its page is scanned. Checked against a plain reading of the scan's steps
// and a plain list as the memory.
#include "FuzzCheck.h"
#include "search/NumberMemory.h"
#include "search/NumberScan.h"
#include "support/ScanRule.h"

using ReferenceMemory = ScanRule::Memory;
using ScanRule::scan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned flags = data[0];
    const QList<QByteArray> pages = fuzzParts(fuzzBytes(data + 1, size - 1), '\f');

    NumberMemory memory;
    ReferenceMemory reference;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const bool remember = (flags >> (p % 8)) & 1;
        const QList<QByteArray> lines = fuzzParts(pages[p], '\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith('#')) {
                memory.append(line.mid(1));
                reference.append(line.mid(1));
            }
        }
        QList<QByteArray> listed;
        scanPageLines(lines, standardMobilePrefixes(), memory, remember,
                      [&](const QByteArray &number) { listed.append(number); });
        FUZZ_CHECK(listed == scan(lines, reference, remember));
        FUZZ_CHECK(memory.size() == reference.order.size());
    }
    FUZZ_CHECK(memory.toList() == reference.order);
    for (const QByteArray &n : reference.order)
        FUZZ_CHECK(memory.contains(n) && !memory.admit(n, false));
    // Every line, and every 11 bytes of it, is known exactly when the reference knows it.
    for (const QByteArray &page : pages)
        for (const QByteArray &line : fuzzParts(page, '\n'))
            for (const QByteArray &probe : {line, line.left(11), line.right(11)})
                FUZZ_CHECK(memory.contains(probe) == reference.set.contains(probe));
    return 0;
}
