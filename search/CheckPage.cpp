#include "search/CheckPage.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace {

// The service's hosts that only ever show a check or a login, never results.
bool isCheckHost(const QString &host)
{
    static const QStringList hosts{QStringLiteral("wappass.baidu.com"), QStringLiteral("passport.baidu.com"),
                                   QStringLiteral("verify.baidu.com")};
    return hosts.contains(host);
}

bool isCheckPath(const QString &path)
{
    // The path only: a query may carry any keyword, "verify" included.
    return path.contains(QLatin1String("captcha"), Qt::CaseInsensitive)
        || path.contains(QLatin1String("verify"), Qt::CaseInsensitive);
}

bool isCheckTitle(const QString &title)
{
    const QString t = title.trimmed();
    // A result page's title is the keyword followed by "_百度搜索", so a
    // keyword cannot make one of these.
    return t == u"百度安全验证" || t == u"安全验证";
}

// The check page's few lines; a result page has hundreds.
constexpr int MaxCheckPageLines = 30;

bool asksForCheck(const QString &text)
{
    static const QStringList asks{QStringLiteral("请完成下方验证后继续操作"), QStringLiteral("网络不给力，请稍后重试"),
                                  QStringLiteral("网络不给力,请稍后重试"), QStringLiteral("请输入验证码后继续操作")};
    int lines = 0;
    bool asked = false;
    for (const QStringView line : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts)) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (++lines > MaxCheckPageLines)
            return false;
        for (const QString &ask : asks)
            asked = asked || trimmed == ask;
    }
    return asked;
}

} // namespace

bool isCheckPage(const PageView &page)
{
    const QUrl url(page.address);
    if (url.isValid() && (isCheckHost(url.host().toLower()) || isCheckPath(url.path())))
        return true;
    if (isCheckTitle(page.title))
        return true;
    // A result page is titled after its keyword; its text is the results'.
    if (page.title.trimmed().endsWith(u"_百度搜索"))
        return false;
    return asksForCheck(page.text);
}

bool isOnSearchHost(QStringView address, QByteArrayView searchHost)
{
    const QUrl url(address.toString());
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    // The settings hold "host" or "host:port"; QUrl wants a scheme to read it.
    const QString wanted = QUrl(QStringLiteral("http://") + QString::fromLatin1(searchHost)).host().toLower();
    if (wanted.isEmpty())
        return false;
    // The service answers "baidu.com" from "www.baidu.com" and the other way round.
    return host == wanted || host.endsWith(u'.' + wanted) || wanted.endsWith(u'.' + host);
}
