// The result list's journal as a start after a crash finds it, any bytes.
//
// Checked against a plain reading of the rule: the bytes cut into lines at
// LF (a CR before it dropped), each line's field before its first tab must
// be 11 ASCII digits; the reading stops at the first line that is not, or
// at bytes without a line end. Also: what stands before the damage reads
// again as the same numbers without damage, and the numbers written again
// as journal lines read back as themselves, with the sources they were
// read with.
#include "FuzzCheck.h"
#include "files/ListJournal.h"

namespace {

struct Reference
{
    QList<QByteArray> numbers;
    qint64 wholeBytes = 0;
    qint64 damagedLine = 0;
};

Reference referenceReading(const QByteArray &bytes)
{
    Reference r;
    const QList<QByteArray> pieces = fuzzParts(bytes, '\n');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool last = i == pieces.size() - 1;
        if (last) {
            if (!pieces[i].isEmpty())
                r.damagedLine = i + 1; // bytes without a line end
            return r;
        }
        QByteArray line = pieces[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray field = line.left(line.indexOf('\t') < 0 ? line.size() : line.indexOf('\t'));
        bool digits = field.size() == 11;
        for (const char c : field)
            digits = digits && c >= '0' && c <= '9';
        if (!digits) {
            r.damagedLine = i + 1;
            return r;
        }
        r.numbers.append(field);
        r.wholeBytes += pieces[i].size() + 1;
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const JournalContents contents = ParseJournal(bytes);
    const Reference reference = referenceReading(bytes);
    FUZZ_CHECK(contents.numbers == reference.numbers);
    FUZZ_CHECK(contents.wholeBytes == reference.wholeBytes);
    FUZZ_CHECK(contents.damagedLine == reference.damagedLine);
    // A torn tail is the end of the bytes, never a line with its end.
    FUZZ_CHECK(!contents.onlyTornTail || (contents.damagedLine > 0 && !bytes.mid(contents.wholeBytes).contains('\n')));

    const JournalContents whole = ParseJournal(bytes.left(contents.wholeBytes));
    FUZZ_CHECK(whole.numbers == contents.numbers);
    FUZZ_CHECK(whole.damagedLine == 0);

    const QByteArray written = JournalLines(contents.numbers);
    const JournalContents again = ParseJournal(written);
    FUZZ_CHECK(again.numbers == contents.numbers && again.damagedLine == 0 && again.wholeBytes == written.size());

    const NumberSources &sources = contents.sources;
    FUZZ_CHECK(sources.rowCount() == contents.numbers.size());
    QByteArray withSources;
    for (qint32 run = 0; run < sources.runCount(); ++run) {
        const qint32 first = sources.runFirstRow(run);
        withSources += JournalLines(contents.numbers.mid(first, sources.runEndRow(run) - first), sources.runSource(run));
    }
    const JournalContents back = ParseJournal(withSources);
    FUZZ_CHECK(back.numbers == contents.numbers && back.damagedLine == 0);
    for (qint32 row = 0; row < sources.rowCount(); ++row)
        FUZZ_CHECK(back.sources.at(row) == sources.at(row));
    return 0;
}
