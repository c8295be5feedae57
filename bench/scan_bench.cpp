// Figures for the number scan (see bench/README.md and bench/scan_bench.sh).
//
//   scan_bench generate FILE [MIB] [dense|sparse|short]
//                                    write MIB (default 64) MiB of result-page-like GBK text;
//                                    dense: about 10,000 numbers a MiB, sparse: about 500;
//                                    short: a contact directory, one short entry a line
//   scan_bench throughput FILE       scan FILE's lines in process, print MB/s
//   scan_bench page [PAGES]          cost of one page with 0 and 1,000,000 remembered numbers
#include "base/AnsiText.h"
#include "files/TextLines.h"
#include "search/NumberScan.h"
#include "search/PageText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Reproducible text: the same seed gives the same bytes on every machine.
class PageWriter
{
public:
    // `contactsIn1000`: of a thousand pieces of snippet text, how many are
    // contacts (numbers and look-alikes); the rest are words, dates, prices.
    explicit PageWriter(std::uint32_t seed, int contactsIn1000 = 83) : m_rng(seed), m_contactsIn1000(contactsIn1000)
    {
        const char16_t *words[] = {
            u"广州", u"服装", u"批发", u"市场", u"联系", u"我们", u"公司", u"有限", u"手机", u"电话",
            u"地址", u"深圳", u"上海", u"北京", u"厂家", u"直销", u"价格", u"优惠", u"产品", u"介绍",
            u"欢迎", u"来电", u"咨询", u"微信", u"同号", u"客服", u"热线", u"全国", u"包邮", u"正品",
            u"百度快照", u"评价", u"年", u"月", u"日", u"的", u"和", u"在", u"是", u"了",
            u"招聘", u"信息", u"求购", u"供应", u"二手", u"房产", u"装修", u"物流", u"货运", u"专线"};
        for (const char16_t *w : words)
            m_words.push_back(Ansi::fromUnicode(QStringView(w)));
        m_marker = nextPageMarker();
        m_comma = Ansi::fromUnicode(u"，");
        m_stop = Ansi::fromUnicode(u"。");
        m_colon = Ansi::fromUnicode(u"：");
    }

    // One result page as the browser renders it: title bar, ten results, page links.
    QByteArray page()
    {
        QByteArray out;
        out += "Baidu " + words(3) + "\r\n";
        for (int result = 0; result < 10; ++result) {
            out += words(4 + pick(6)) + "_" + words(2) + "\r\n";
            const int snippetLines = 1 + pick(3);
            for (int i = 0; i < snippetLines; ++i)
                out += snippet(pick(20) == 0 ? 3000 : 60 + pick(240)) + "\r\n";
            out += "www." + ascii(5 + pick(8)) + ".com/" + ascii(3) + "/" + digits(5 + pick(4)) + ".html "
                 + QByteArray::number(2008 + pick(10)) + "-" + twoDigits(1 + pick(12)) + "-"
                 + twoDigits(1 + pick(28)) + " " + m_words[30] + "\r\n";
        }
        out += "1 2 3 4 5 6 7 8 9 10 " + m_marker + "\r\n";
        return out;
    }

    // A stretch of a contact directory: one short entry a line, a name and
    // a number in one of the page layouts, nearly every number new.
    QByteArray directory()
    {
        QByteArray out;
        for (int entry = 0; entry < 100; ++entry)
            out += words(1 + pick(2)) + " " + contact() + "\r\n";
        return out;
    }

private:
    int pick(int n) { return int(m_rng() % std::uint32_t(n)); }

    QByteArray words(int count)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += m_words[std::size_t(pick(int(m_words.size())))];
        return out;
    }
    QByteArray ascii(int count)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += char('a' + pick(26));
        return out;
    }
    QByteArray digits(int count)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += char('0' + pick(10));
        return out;
    }
    QByteArray twoDigits(int n) { return QByteArray::number(n).rightJustified(2, '0'); }

    QByteArray mobile()
    {
        static const char second[] = "345678";
        return "1" + QByteArray(1, second[pick(6)]) + digits(9);
    }

    // A number in one of the layouts pages show.
    QByteArray contact()
    {
        const QByteArray n = mobile();
        switch (pick(9)) {
        case 0: return Ansi::fromUnicode(u"手机") + m_colon + n;
        case 1: return Ansi::fromUnicode(u"电话") + m_colon + n.left(3) + "-" + n.mid(3, 4) + "-" + n.mid(7);
        case 2: return "+86 " + n;
        case 3: return "tel:86" + n;
        case 4: return n.left(3) + " " + n.mid(3, 4) + " " + n.mid(7);
        case 5: return "(0" + digits(2) + ")" + digits(8);
        case 6: return "QQ:" + digits(9);
        case 7: return n + "/" + mobile();
        default: return n;
        }
    }

    QByteArray snippet(int length)
    {
        QByteArray out;
        while (out.size() < length) {
            if (pick(1000) < m_contactsIn1000) {
                out += contact();
                out += pick(4) == 0 ? m_comma : (pick(6) == 0 ? m_stop : QByteArray(" "));
                continue;
            }
            const int kind = pick(11);
            if (kind == 0)
                out += QByteArray::number(2008 + pick(10)) + "-" + twoDigits(1 + pick(12)) + "-" + twoDigits(1 + pick(28));
            else if (kind == 1)
                out += QByteArray::number(pick(5000)) + Ansi::fromUnicode(u"元");
            else
                out += words(1 + pick(4));
            out += pick(4) == 0 ? m_comma : (pick(6) == 0 ? m_stop : QByteArray(" "));
        }
        return out;
    }

    std::mt19937 m_rng;
    int m_contactsIn1000;
    std::vector<QByteArray> m_words;
    QByteArray m_marker, m_comma, m_stop, m_colon;
};

int generate(const char *path, int mib, const QByteArray &density)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot create %s\n", path);
        return 1;
    }
    // Dense: as thick with numbers as a directory of contacts; sparse: an
    // ordinary run, where most results carry no number at all.
    PageWriter writer(20130501, density == "dense" ? 190 : density == "sparse" ? 8 : 83);
    const bool shortLines = density == "short";
    const qint64 target = qint64(mib) << 20;
    QByteArray block;
    while (file.size() + block.size() < target) {
        block += shortLines ? writer.directory() : writer.page();
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    std::printf("wrote %.1f MiB to %s\n", double(file.size()) / (1 << 20), path);
    return 0;
}

int throughput(const char *path)
{
    const QList<QByteArray> lines = ReadTextLines(QString::fromLocal8Bit(path));
    qint64 bytes = 0;
    for (const QByteArray &line : lines)
        bytes += line.size() + 2;
    const MobilePrefixArray prefixes = standardMobilePrefixes();
    double best = 1e99;
    qint64 listed = 0;
    for (int round = 0; round < 5; ++round) {
        NumberMemory seen;
        listed = 0;
        QElapsedTimer timer;
        timer.start();
        scanPageLines(lines, prefixes, seen, true, [&](const QByteArray &) { ++listed; });
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    std::printf("in-process scan: %.1f MB in %.3f s = %.0f MB/s (%lld numbers listed, best of 5)\n", bytes / 1e6,
                best, bytes / 1e6 / best, static_cast<long long>(listed));
    return 0;
}

// Scans `pages` once each into `seen` and returns microseconds per page.
double scanPages(const std::vector<QList<QByteArray>> &pages, NumberMemory &seen, bool remember, qint64 *listed)
{
    const MobilePrefixArray prefixes = standardMobilePrefixes();
    QElapsedTimer timer;
    timer.start();
    for (const QList<QByteArray> &lines : pages)
        scanPageLines(lines, prefixes, seen, remember, [&](const QByteArray &) { ++*listed; });
    return double(timer.nsecsElapsed()) / 1e3 / double(pages.size());
}

// A million numbers remembered the way a long run remembers them, by appends.
NumberMemory millionNumbers()
{
    std::mt19937_64 rng(7);
    NumberMemory memory;
    for (int i = 0; i < 1000000; ++i)
        memory.append("1" + QByteArray::number(3000000000ull + rng() % 6000000000ull));
    return memory;
}

void printCosts(const char *what, double empty, double full)
{
    std::printf("%s\n  0 remembered numbers:         %8.2f us a page\n"
                "  1,000,000 remembered numbers: %8.2f us a page (%.2f x)\n",
                what, empty, full, full / empty);
}

int pageCost(int pageCount)
{
    // Distinct pages, so that with remembering on every page costs its
    // searches, its membership tests and its appends.
    PageWriter writer(42);
    std::vector<QList<QByteArray>> pages;
    qint64 pageBytes = 0;
    for (int i = 0; i < pageCount; ++i) {
        const QByteArray text = writer.page();
        pageBytes += text.size();
        pages.push_back(splitPageText(text));
    }

    // Best of several rounds, alternating the two cases.
    const NumberMemory million = millionNumbers();
    double lookupEmpty = 1e99, lookupFull = 1e99, rememberEmpty = 1e99, rememberFull = 1e99;
    qint64 listed = 0;
    for (int round = 0; round < 5; ++round) {
        // Duplicate suppression off: every candidate is tested, nothing is added.
        NumberMemory none;
        NumberMemory full = million;
        qint64 ignored = 0;
        lookupEmpty = std::min(lookupEmpty, scanPages(pages, none, false, &ignored));
        lookupFull = std::min(lookupFull, scanPages(pages, full, false, &ignored));

        // On: new numbers are appended too, growth of the memory included.
        NumberMemory growing;
        listed = 0;
        rememberEmpty = std::min(rememberEmpty, scanPages(pages, growing, true, &listed));
        NumberMemory grown = millionNumbers();
        rememberFull = std::min(rememberFull, scanPages(pages, grown, true, &ignored));
    }
    std::printf("typical page: %.1f KB, %.1f numbers listed a page, %d pages, best of 5\n",
                double(pageBytes) / pageCount / 1e3, double(listed) / pageCount, pageCount);
    printCosts("duplicate suppression off (membership tested, nothing added):", lookupEmpty, lookupFull);
    printCosts("duplicate suppression on (new numbers appended):", rememberEmpty, rememberFull);

    // For scale: the same membership tests against a plain list of a million
    // numbers, walked from the first entry.
    const QList<QByteArray> plain = million.toList();
    constexpr int LinearPages = 10;
    QList<QByteArray> candidates;
    NumberMemory nothing;
    for (int i = 0; i < LinearPages; ++i)
        scanPageLines(pages[std::size_t(i)], standardMobilePrefixes(), nothing, false,
                      [&](const QByteArray &number) { candidates.append(number); });
    QElapsedTimer timer;
    timer.start();
    qsizetype hits = 0;
    for (const QByteArray &number : candidates)
        hits += plain.contains(number) ? 1 : 0;
    std::printf("for scale, a plain list walked per number (1,000,000 entries): %.0f us a page (%lld hits)\n",
                double(timer.nsecsElapsed()) / 1e3 / LinearPages, static_cast<long long>(hits));
    return 0;
}

int usage()
{
    std::fputs("usage: scan_bench generate FILE [MIB] [dense|sparse|short] | throughput FILE | page [PAGES]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return usage();
    const QByteArray mode(argv[1]);
    if (mode == "generate" && argc >= 3)
        return generate(argv[2], argc >= 4 ? std::atoi(argv[3]) : 64, argc >= 5 ? QByteArray(argv[4]) : QByteArray());
    if (mode == "throughput" && argc >= 3)
        return throughput(argv[2]);
    if (mode == "page")
        return pageCost(argc >= 3 ? std::atoi(argv[2]) : 2000);
    return usage();
}
