// The search service's check page told from its result pages, and the pane
// told back on the service's own pages.
#include "search/CheckPage.h"

#include <QTest>

namespace {

// Runs isCheckPage and isOnSearchHost over tables of rows, each row holding the inputs and the
// verdict expected for them. A page is judged by its address, title and text, so a row can show
// one of these at work while the others are empty or like a result page's. This address is the
// neutral one: an ordinary result address that says nothing of a check. The second table asks only
// whether an address lies on a given host. No state passes from row to row.
const QString kResultAddress = QStringLiteral("https://www.baidu.com/s?wd=%E6%89%8B%E6%9C%BA&pn=10&oq=x&ie=utf-8");
const QString kResultTitle = QStringLiteral("手机_百度搜索");

// A result page's text: many lines, one of them as given.
QString resultText(const QString &line)
{
    // Three heading lines, 40 results, the given line and the pager make 45 lines, well over the
    // 30 up to which a text can still count as a check page. With an empty line given, 44 of them
    // hold text.
    QString text = QStringLiteral("百度首页\r\n设置\r\n登录\r\n");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("广州服装批发 第%1条 联系电话 13900000001\r\n").arg(i);
    return text + line + QStringLiteral("\r\n1 2 3 4 5 下一页 >\r\n");
}

const QString kCheckText = QStringLiteral("百度安全验证\r\n网络不给力，请稍后重试\r\n返回首页\r\n问题反馈\r\n");

} // namespace

class TestCheckPage : public QObject
{
    Q_OBJECT

private slots:
    void recognised_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("check");

        // By the address it was sent to.
        QTest::newRow("check host with a captcha path")
            << QStringLiteral("https://wappass.baidu.com/static/captcha/tuxing.html?&logid=1&ak=x&backurl=https%3A%2F%2Fwww.baidu.com%2Fs%3Fwd%3Dx")
            << QString() << QString() << true;
        QTest::newRow("check host, upper case") << QStringLiteral("https://WAPPASS.Baidu.COM/") << QString() << QString() << true;
        QTest::newRow("passport host") << QStringLiteral("https://passport.baidu.com/v2/?login") << QString() << QString() << true;
        QTest::newRow("verify host") << QStringLiteral("http://verify.baidu.com/vcode?http://www.baidu.com/s")
                                     << QString() << QString() << true;
        QTest::newRow("captcha path on another host") << QStringLiteral("http://127.0.0.1:8080/static/captcha/tuxing.html?backurl=x")
                                                       << QString() << QString() << true;
        QTest::newRow("captcha path in capitals on another host") << QStringLiteral("https://example.com/CAPTCHA/x")
                                                                  << QString() << QString() << true;
        QTest::newRow("verify path on the search host") << QStringLiteral("https://www.baidu.com/Verify?x=1")
                                                        << QString() << QString() << true;
        QTest::newRow("check words in the query only")
            << QStringLiteral("https://www.baidu.com/s?wd=captcha+verify") << QStringLiteral("captcha verify_百度搜索")
            << resultText(QString()) << false;
        QTest::newRow("check host named in the path only")
            << QStringLiteral("http://example.com/wappass.baidu.com") << QString() << QStringLiteral("a") << false;

        // By its title.
        QTest::newRow("title") << kResultAddress << QStringLiteral("百度安全验证") << QString() << true;
        QTest::newRow("title with blanks") << kResultAddress << QStringLiteral("  百度安全验证\n") << QString() << true;
        QTest::newRow("title without the service's name") << kResultAddress << QStringLiteral("安全验证") << QString()
                                                          << true;
        QTest::newRow("keyword that names the check") << kResultAddress << QStringLiteral("百度安全验证_百度搜索")
                                                     << resultText(QString()) << false;

        // By its text, when address and title say nothing.
        QTest::newRow("text: network line") << kResultAddress << QString() << kCheckText << true;
        QTest::newRow("text: slider ask")
            << kResultAddress << QString()
            << QStringLiteral("百度安全验证\r\n请完成下方验证后继续操作\r\n拖动左侧滑块使图片为正\r\n") << true;
        QTest::newRow("text: ask in LF lines with ideographic blanks")
            << kResultAddress << QString() << QStringLiteral("\n\u3000请完成下方验证后继续操作\u3000\n") << true;
        QTest::newRow("text: ask with an ASCII comma")
            << kResultAddress << QString() << QStringLiteral("网络不给力,请稍后重试\r\n") << true;
        const QString ask = QStringLiteral("请输入验证码后继续操作\r\n");
        QTest::newRow("text: ask inside a longer line")
            << kResultAddress << QString() << QStringLiteral("提示：请输入验证码后继续操作。\r\n") << false;
        QTest::newRow("text: ask among exactly 30 lines")
            << kResultAddress << QString() << ask + QStringLiteral("返回首页\r\n").repeated(29) << true;
        QTest::newRow("text: ask among 31 lines is a result page")
            << kResultAddress << QString() << ask + QStringLiteral("返回首页\r\n").repeated(30) << false;
        QTest::newRow("text: ask, then 40 blank lines")
            << kResultAddress << QString()
            << (QStringLiteral("请完成下方验证后继续操作\r\n") + QStringLiteral("\r\n \r\n\t\r\n\u3000\r\n").repeated(10)) << true;

        // Result pages that mention a check.
        QTest::newRow("snippet mentioning the check")
            << kResultAddress << kResultTitle
            << resultText(QStringLiteral("遇到百度安全验证怎么办？请完成下方验证后继续操作即可")) << false;
        QTest::newRow("a result titled like the ask")
            << kResultAddress << kResultTitle << resultText(QStringLiteral("请完成下方验证后继续操作")) << false;
        QTest::newRow("a short result page with a result titled like the ask")
            << kResultAddress << kResultTitle << QStringLiteral("请完成下方验证后继续操作\r\n13900000001\r\n") << false;
        QTest::newRow("the ask inside a longer line, no title")
            << kResultAddress << QString() << QStringLiteral("遇到时请完成下方验证后继续操作即可\r\n") << false;
        QTest::newRow("short page mentioning the check in a line")
            << kResultAddress << kResultTitle << QStringLiteral("安全验证 教程 13900000001\r\n") << false;
        QTest::newRow("ordinary result page") << kResultAddress << kResultTitle << resultText(QString()) << false;
        QTest::newRow("empty page") << QString() << QString() << QString() << false;
    }
    void recognised()
    {
        QFETCH(QString, address);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, check);
        QCOMPARE(isCheckPage(PageView{address, title, text}), check);
    }

    void searchHost_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("onHost");

        QTest::newRow("plain request answered over https") << kResultAddress << QByteArray("www.baidu.com") << true;
        QTest::newRow("host and port") << QStringLiteral("http://127.0.0.1:8080/baidu?word=x")
                                       << QByteArray("127.0.0.1:8080") << true;
        QTest::newRow("upper-case host") << QStringLiteral("https://WWW.BAIDU.COM/s") << QByteArray("www.baidu.com") << true;
        QTest::newRow("bare domain of the host") << QStringLiteral("https://baidu.com/s") << QByteArray("www.baidu.com") << true;
        QTest::newRow("check host") << QStringLiteral("https://wappass.baidu.com/x") << QByteArray("www.baidu.com") << false;
        QTest::newRow("other site") << QStringLiteral("https://example.com/") << QByteArray("www.baidu.com") << false;
        QTest::newRow("name ending in the host") << QStringLiteral("https://notbaidu.com/") << QByteArray("baidu.com") << false;
        QTest::newRow("blank page") << QStringLiteral("about:blank") << QByteArray("www.baidu.com") << false;
        QTest::newRow("no address") << QString() << QByteArray("www.baidu.com") << false;
        QTest::newRow("no address, a search host ending in a dot") << QStringLiteral("about:blank") << QByteArray("www.baidu.com.")
                                                                   << false;
        // No search host set: no address is on it, not even one whose host
        // ends in a dot.
        QTest::newRow("no search host, host with a trailing dot") << QStringLiteral("https://www.baidu.com./s")
                                                                   << QByteArray() << false;
        QTest::newRow("no search host") << kResultAddress << QByteArray() << false;
    }
    void searchHost()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, host);
        QFETCH(bool, onHost);
        QCOMPARE(isOnSearchHost(address, host), onHost);
    }
};

QTEST_GUILESS_MAIN(TestCheckPage)
#include "tst_checkpage.moc"
