// The check page's recognition: a page's address, title and text.
//
// The input is cut at 0x1F into the address's host choice, its path, its
// query, the title and the text. The address is put together from those so
// that its host and path are known without parsing it again: one of a few
// hosts (the check hosts among them, in either case), a path and a query of
// plain characters. Title and text are any UTF-8.
//
// Checked against the rule written out plainly: a check host, or a path that
// names a captcha or a verification (the query does not count); else the
// title, less blanks at its ends, is one of the check's two titles; else a
// title ending in "_百度搜索" is a result page; else the text has at most 30
// lines that are not blank, and one of them, less its blanks, is one of the
// check's requests.
#include "FuzzCheck.h"
#include "search/CheckPage.h"

#include <QString>
#include <QStringList>

#include <iterator>

namespace {

const char *const Hosts[] = {"wappass.baidu.com", "passport.baidu.com", "verify.baidu.com", "WAPPASS.Baidu.Com",
                             "www.baidu.com",     "127.0.0.1:18080",    "baidu.com",        "verify.baidu.com.example.net"};
constexpr int CheckHosts = 4; // the first four

// Only characters a path or a query shows as they are.
QString plain(const QByteArray &bytes, const char *allowed)
{
    const QByteArray set(allowed);
    QString out;
    for (const char c : bytes)
        out.append(QLatin1Char(set[static_cast<unsigned char>(c) % set.size()]));
    return out;
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

QString withoutEndBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool plainRule(int host, const QString &path, const QString &title, const QString &text)
{
    if (host < CheckHosts)
        return true;
    const QString lowerPath = path.toLower();
    if (lowerPath.contains(QLatin1String("captcha")) || lowerPath.contains(QLatin1String("verify")))
        return true;
    const QString t = withoutEndBlanks(title);
    if (t == QStringLiteral("百度安全验证") || t == QStringLiteral("安全验证"))
        return true;
    if (t.endsWith(QStringLiteral("_百度搜索")))
        return false;
    const QStringList requests{QStringLiteral("请完成下方验证后继续操作"), QStringLiteral("网络不给力，请稍后重试"),
                               QStringLiteral("网络不给力,请稍后重试"), QStringLiteral("请输入验证码后继续操作")};
    int lines = 0;
    bool asked = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString content = withoutEndBlanks(line);
        if (content.isEmpty())
            continue;
        ++lines;
        asked = asked || requests.contains(content);
    }
    return lines <= 30 && asked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts = fuzzParts(fuzzBytes(data, size), '\x1F');
    const auto part = [&parts](qsizetype i) { return i < parts.size() ? parts[i] : QByteArray(); };
    const QByteArray hostChoice = part(0);
    const int host = hostChoice.isEmpty() ? int(std::size(Hosts)) - 1
                                          : static_cast<unsigned char>(hostChoice[0]) % int(std::size(Hosts));
    const bool https = hostChoice.size() > 1 && (hostChoice[1] & 1);
    const QString path = QLatin1Char('/') + plain(part(1), "abcdefghijklmnopqrstuvwxyzCAPTCHVERIFY0123456789/_.-");
    const QString query = plain(part(2), "abcdefghijklmnopqrstuvwxyzCAPTCHVERIFY0123456789=&_");
    QString address = (https ? QStringLiteral("https://") : QStringLiteral("http://")) + QLatin1String(Hosts[host]) + path;
    if (!query.isEmpty())
        address += QLatin1Char('?') + query;
    const QString title = QString::fromUtf8(part(3));
    const QString text = QString::fromUtf8(part(4));

    FUZZ_CHECK(isCheckPage(PageView{address, title, text}) == plainRule(host, path, title, text));
    return 0;
}
