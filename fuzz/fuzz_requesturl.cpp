// Request addresses from any keyword.
//
// Checked: the encoded keyword holds only letters, digits, "+" and "%XX"
// with upper-case hex, and decodes to the keyword; so in the page address
// the keyword is exactly the "word" parameter and adds none of its own. The
// trimmed keyword is the keyword less its bytes up to 0x20 at both ends.
#include "FuzzCheck.h"
#include "search/RequestUrl.h"

namespace {

bool blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

QByteArray decoded(const QByteArray &encoded, bool &wellFormed)
{
    QByteArray out;
    wellFormed = true;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            out.append(' ');
        } else if (c == '%') {
            static const QByteArray digits = "0123456789ABCDEF";
            const QByteArray hex = encoded.mid(i + 1, 2);
            const qsizetype high = hex.size() == 2 ? digits.indexOf(hex[0]) : -1;
            const qsizetype low = hex.size() == 2 ? digits.indexOf(hex[1]) : -1;
            wellFormed = wellFormed && high >= 0 && low >= 0;
            out.append(char(high * 16 + low));
            i += 2;
        } else {
            wellFormed = wellFormed && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
            out.append(c);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray keyword = fuzzBytes(data, size);

    const QByteArray encoded = UrlEncodeKeyword(keyword);
    bool wellFormed = false;
    FUZZ_CHECK(decoded(encoded, wellFormed) == keyword);
    FUZZ_CHECK(wellFormed);

    const qint32 offset = size >= 1 ? qint32(data[0]) * 10 : 0;
    const QByteArray page = MakePageUrl(MakeBaseUrl("www.baidu.com", encoded), offset);
    FUZZ_CHECK(page.startsWith("http://www.baidu.com/baidu?"));
    const QList<QByteArray> params = page.mid(page.indexOf('?') + 1).split('&');
    const QList<QByteArray> expected{"lm=0", "si=", "rn=10", "ie=gb2312", "ct=0", "word=" + encoded,
                                     "pn=" + QByteArray::number(offset), "cl=3"};
    FUZZ_CHECK(params == expected);

    const QByteArray trimmed = TrimKeyword(keyword);
    FUZZ_CHECK(trimmed.isEmpty() || (!blank(trimmed.front()) && !blank(trimmed.back())));
    const qsizetype at = keyword.indexOf(trimmed);
    FUZZ_CHECK(at >= 0);
    if (!trimmed.isEmpty()) {
        for (qsizetype i = 0; i < keyword.size(); ++i) {
            const bool inside = i >= at && i < at + trimmed.size();
            FUZZ_CHECK(inside || blank(keyword[i]));
        }
    } else {
        for (const char c : keyword)
            FUZZ_CHECK(blank(c));
    }
    return 0;
}
