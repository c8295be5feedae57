// The collator's text: one UTF-16 unit a character (GBK has nothing beyond
// the first plane), so the bytes' count is room enough and one pass fills it.
#include "files/merge/CollatorText.h"

#include "base/AnsiText.h"

namespace Merging {

QString collatorText(QByteArrayView line)
{
    QString text(line.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    qsizetype used = 0;
    Ansi::CharTable::instance().forEachChar(line, [&](char16_t ch, char16_t, int length) {
        if (ch != Ansi::CharTable::NoChar) {
            out[used++] = ch;
        } else {
            for (int k = 0; k < length; ++k)
                out[used++] = u'\xFFFD';
        }
    });
    text.resize(used);
    return text;
}

} // namespace Merging
