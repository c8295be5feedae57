// What 全面识别 adds to a result page in the window: the page's text made
// into lines and numbers (readPageText, as the window's session does for
// every page it reads) by the fixed scan and by the complete recognition,
// on a page of 100 numbers (ten results with ten numbers each, plainly
// written, among dates, prices, QQ and landline numbers; the complete
// recognition lists all of them, the fixed scan by its steps fewer).
// Listing the numbers afterwards is the same code for both, so the
// difference is what the box costs a page, apart from the rows it adds.
//
// Rounds alternate between the two, so that a busy machine slows both
// alike; the medians, their difference and the one-time cost of reading
// the library's ranges (on the first page the box is ticked for) are
// printed.
//
//   complete_page_bench [rounds]     (2000)
#include "search/MobileRanges.h"
#include "search/NumberScan.h"
#include "search/PageReading.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QString resultPage()
{
    QString text = QStringLiteral("网页 新闻 贴吧 知道 音乐 图片 视频 地图\n广州 服装_百度搜索\n");
    for (int result = 0; result < 10; ++result) {
        text += QStringLiteral("广州服装批发市场第%1家 _ 童装 女装 男装\n").arg(result + 1);
        for (int i = 0; i < 10; ++i) {
            const qint64 serial = result * 10 + i;
            const qint64 number = QList<qint64>{13000000000, 15000000000, 18000000000}[i % 3] + serial * 7919 % 1000000000;
            text += QStringLiteral("2013-05-%1 本公司专业批发各类服装，价格 %2 元起，QQ：%3，电话：020-8%4，"
                                   "手机：%5 联系人：王先生\n")
                        .arg(1 + i, 2, 10, QLatin1Char('0'))
                        .arg(35 + serial % 200)
                        .arg(10000 + serial * 37)
                        .arg(1000000 + serial * 13)
                        .arg(number);
        }
        text += QStringLiteral("www.example%1.com/shop/%2 - 百度快照\n").arg(result).arg(result * 991);
    }
    text += QStringLiteral("下一页>\n");
    return text;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const QString page = resultPage();
    const MobilePrefixArray prefixes = standardMobilePrefixes();

    QElapsedTimer load;
    load.start();
    const MobileRanges *ranges = MobileRanges::shared();
    const double loadMs = double(load.nsecsElapsed()) / 1e6;
    if (!ranges) {
        std::fprintf(stderr, "no mobile ranges: %s\n", qPrintable(MobileRanges::sharedError()));
        return 1;
    }

    const qsizetype fixedCount = readPageText(page, true, prefixes).candidates.size();
    const qsizetype completeCount = readPageText(page, true, prefixes, ranges).candidates.size();
    std::vector<double> fixed, complete;
    for (int round = 0; round < rounds; ++round) {
        for (const bool tick : {round % 2 == 0, round % 2 != 0}) {
            QElapsedTimer t;
            t.start();
            const PageReading reading = readPageText(page, true, prefixes, tick ? ranges : nullptr);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            (tick ? complete : fixed).push_back(ms);
            if (reading.candidates.isEmpty())
                return 2;
        }
    }
    std::printf("a page of %lld bytes of text: fixed scan %lld numbers, complete recognition %lld numbers\n",
                (long long)page.size(), (long long)fixedCount, (long long)completeCount);
    std::printf("readPageText median over %d rounds: fixed %.4f ms, complete %.4f ms, difference %.4f ms a page "
                "(target <= 1 ms)\n",
                rounds, median(fixed), median(complete), median(complete) - median(fixed));
    std::printf("the library's ranges read once, on the first page with the box ticked: %.2f ms\n", loadMs);
    return 0;
}
