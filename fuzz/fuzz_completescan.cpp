// The complete recognition against libphonenumber's own PhoneNumberMatcher
// (leniency VALID, region CN, mobile numbers only).
//
// Input: the first byte chooses the kind of text.
//
// Even: a line written the ways pages write numbers, from the bytes: pieces
// of text between numbers, and each number with its digits (ASCII or
// full-width each), its shape (11, 3-4-4, 3-8, 4-3-4, 7-4), its separators
// and its country code. On such a line both sides must list the same
// numbers in the same order, except where a rule below says why not.
//
// Odd: any text made of digits, separators, parentheses, plus signs,
// letters and Chinese, in GBK. The matcher finds far more shapes there than
// the recognition takes (any grouping, "/" and "~" between groups, the
// national prefix 0, carrier codes), so the check is one way: whatever the
// recognition lists, the library calls a mobile number of CN, every number
// stands in the text's digits, and a whole text lists what its lines list.
//
// The deliberate differences, each a rule of this target:
// - A number right after a Latin letter or right before one ("a13812345678",
//   "13812345678b") is listed; the matcher refuses it, as a part of a word
//   would be in Latin text. The pieces between numbers here never end or
//   start with a Latin letter, so the rule is not checked.
// - Numbers joined by a slash ("13812345678/13912345678", as pages list a
//   person's numbers) are each listed; the matcher takes the slash for
//   punctuation inside one candidate, and where the joined run is no
//   number it tries only some of its parts and may lose the later ones.
//   The pieces between numbers here hold no slash.
#include "FuzzCheck.h"
#include "base/AnsiText.h"
#include "search/CompleteScan.h"
#include "search/MobileRanges.h"
#include "search/PageText.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <string>

using namespace i18n::phonenumbers;

namespace {

const MobileRanges &ranges()
{
    static const MobileRanges *shared = MobileRanges::shared();
    if (!shared) {
        std::fprintf(stderr, "no mobile ranges: %s\n", qPrintable(MobileRanges::sharedError()));
        std::abort();
    }
    return *shared;
}

bool isLibraryMobile(const PhoneNumber &number)
{
    const PhoneNumberUtil::PhoneNumberType type = PhoneNumberUtil::GetInstance()->GetNumberType(number);
    return number.country_code() == 86
           && (type == PhoneNumberUtil::MOBILE || type == PhoneNumberUtil::FIXED_LINE_OR_MOBILE);
}

QList<QByteArray> matcherNumbers(const QByteArray &gbk)
{
    const std::string text = Ansi::toUnicode(gbk).toStdString();
    PhoneNumberMatcher matcher(*PhoneNumberUtil::GetInstance(), text, "CN", PhoneNumberMatcher::VALID, 65535);
    QList<QByteArray> found;
    PhoneNumberMatch match;
    while (matcher.HasNext()) {
        matcher.Next(&match);
        if (isLibraryMobile(match.number()))
            found.append(QByteArray::number(qulonglong(match.number().national_number())));
    }
    return found;
}

QList<QByteArray> recognised(const QByteArray &line)
{
    QList<QByteArray> found;
    findCompleteNumbers(line, ranges(), [&found](QByteArrayView n) { found.append(n.toByteArray()); });
    return found;
}

class Bytes
{
public:
    Bytes(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_at >= m_size; }
    unsigned next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

QString digit(int value, bool wide)
{
    return wide ? QString(QChar(char16_t(0xFF10 + value))) : QString(QChar(char16_t('0' + value)));
}

// A line of numbers as pages write them, and the numbers in it.
QString writtenLine(Bytes &in)
{
    static const char16_t *const pieces[] = {u"电话", u"，", u"联系人：王先生 ", u"；手机", u"、",
                                             u"（微信同号）", u"。", u" 或 ", u"热线"};
    static const char16_t *const separators[] = {u"-", u" ", u".", u"－", u"\u3000", u"\u00a0"};
    static const char16_t *const codes[] = {u"", u"+86", u"+86-", u"0086", u"(+86)", u"（86）", u"86"};
    static const int shapes[][3] = {{11, 0, 0}, {3, 4, 4}, {3, 8, 0}, {4, 3, 4}, {7, 4, 0}};
    QString line;
    for (int count = 0; count < 6 && !in.atEnd(); ++count) {
        line += QString::fromUtf16(pieces[in.next() % std::size(pieces)]);
        const unsigned form = in.next();
        const unsigned code = (form >> 3) % std::size(codes);
        QString written = QString::fromUtf16(codes[code]);
        if (!written.isEmpty() && (form & 0x80))
            written += QString::fromUtf16(separators[in.next() % std::size(separators)]);
        const int *shape = shapes[form % std::size(shapes)];
        // Mostly numbers in the ranges the library knows, some anywhere.
        int digits[11];
        digits[0] = (form & 0x40) ? int(in.next() % 10) : 1;
        for (int i = 1; i < 11; ++i)
            digits[i] = int(in.next() % 10);
        const unsigned wide = in.next() | (in.next() << 8);
        int at = 0;
        for (int group = 0; group < 3 && shape[group]; ++group) {
            if (group)
                written += QString::fromUtf16(separators[in.next() % std::size(separators)]);
            for (int i = 0; i < shape[group]; ++i, ++at)
                written += digit(digits[at], (wide >> at) & 1);
        }
        line += written;
    }
    line += QStringLiteral("。");
    return line;
}

QByteArray anyText(Bytes &in)
{
    static const char16_t *const tokens[] = {u"0", u"1", u"1", u"3", u"5", u"8", u"9", u"6", u"4", u"7", u"2",
                                             u"１", u"３", u"８", u"-", u" ", u".", u"－", u"\u3000", u"+",
                                             u"(", u")", u"（", u"）", u"a", u"号", u"/", u"\n", u"＋", u"x",
                                             u"*", u"，"};
    QString text;
    while (!in.atEnd() && text.size() < 200)
        text += QString::fromUtf16(tokens[in.next() % std::size(tokens)]);
    return pageTextToAnsi(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    Bytes in(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        const QByteArray line = pageTextToAnsi(writtenLine(in));
        const QList<QByteArray> ours = recognised(line);
        const QList<QByteArray> library = matcherNumbers(line);
        if (ours != library) {
            std::fprintf(stderr, "line: %s\nrecognised: %s\nmatcher: %s\n", Ansi::toUnicode(line).toUtf8().constData(),
                         ours.join(' ').constData(), library.join(' ').constData());
        }
        FUZZ_CHECK(ours == library);
        return 0;
    }
    const QByteArray text = anyText(in);
    QList<QByteArray> byLine;
    QByteArray digitsOnly;
    for (const QByteArray &line : fuzzParts(text, '\n')) {
        for (const QByteArray &n : recognised(line)) {
            byLine.append(n);
            PhoneNumber number;
            number.set_country_code(86);
            number.set_national_number(n.toULongLong());
            FUZZ_CHECK(isLibraryMobile(number));
        }
    }
    for (QChar c : Ansi::toUnicode(text))
        if (c.isDigit())
            digitsOnly += char('0' + c.digitValue());
    for (const QByteArray &n : byLine)
        FUZZ_CHECK(digitsOnly.contains(n));
    QList<QByteArray> whole;
    NumberSet seen;
    completeTextNumbers(text, ranges(), seen, false, [&whole](QByteArrayView n) { whole.append(n.toByteArray()); });
    FUZZ_CHECK(whole == byLine);
    return 0;
}
