// The keyword list builder's rules on boxes of any text.
//
// Input: the words box's text, a NUL, the markers box's text (GBK bytes with
// CR LF breaks, as the boxes give them). Checked against a plain reading:
// a box's lines are the pieces between CR LF, the last only when not empty;
// the list is every word, a space, every marker and CR LF, word by word; its
// size is known before it is made.
#include "FuzzCheck.h"
#include "files/KeywordBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzzBytes(data, size);
    const qsizetype nul = input.indexOf('\0');
    const QByteArray wordsBox = nul < 0 ? input : input.left(nul);
    const QByteArray markersBox = nul < 0 ? QByteArray() : input.mid(nul + 1);

    const QList<QByteArray> words = BoxLines(wordsBox);
    const QList<QByteArray> markers = BoxLines(markersBox);
    FUZZ_CHECK(words == crlfLines(wordsBox));
    FUZZ_CHECK(markers == crlfLines(markersBox));

    // Boxes of thousands of empty lines would make lists of millions of
    // lines, which tell nothing more and slow the fuzzer down.
    if (qint64(words.size()) * markers.size() > 100000)
        return 0;
    QByteArray expected;
    for (const QByteArray &word : words)
        for (const QByteArray &marker : markers)
            expected += word + ' ' + marker + "\r\n";
    const QByteArray list = BuildKeywordList(words, markers);
    FUZZ_CHECK(list == expected);
    FUZZ_CHECK(words.isEmpty() || markers.isEmpty() || KeywordListSize(words, markers) == expected.size());
    return 0;
}
