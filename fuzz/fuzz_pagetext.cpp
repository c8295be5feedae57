// The page text rules on any rendered text.
//
// Input: the page's text; its first eight bytes also give a page offset and
// a page limit. Checked against a plain reading of the rules: lines end at
// CR LF only, each is cut to 4096 bytes, the text after the last CR LF is a
// line when not empty; a next-page caption ("下一页", blanks, ">" or "＞")
// is found in any line, as a regular expression finds it; the page
// limit compares in 64 bits.
#include "FuzzCheck.h"
#include "search/PageText.h"

#include <cstring>
#include <regex>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text = fuzzBytes(data, size);
    const QList<QByteArray> lines = splitPageText(text);
    FUZZ_CHECK(lines == crlfLines(text, 4096));

    // GBK bytes: 下一页, then space, tab or the ideographic space, then > or ＞.
    static const std::regex caption("\xCF\xC2\xD2\xBB\xD2\xB3(?: |\t|\xA1\xA1)*(?:>|\xA3\xBE)");
    bool marked = false;
    for (const QByteArray &line : lines)
        marked = marked || std::regex_search(line.toStdString(), caption);
    FUZZ_CHECK(containsNextPageMarker(lines) == marked);

    if (size >= 8) {
        qint32 offset = 0, pages = 0;
        std::memcpy(&offset, data, 4);
        std::memcpy(&pages, data + 4, 4);
        FUZZ_CHECK(pageLimitReached(offset, pages) == (qint64(offset) >= qint64(pages) * 10));
    }
    return 0;
}
