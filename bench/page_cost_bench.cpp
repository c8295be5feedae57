// What a page costs Harvelo against what it costs a bare Qt WebEngine pager
// (page_pager) loading the same addresses at the same pace from the same
// fake service on 127.0.0.1: CPU time per page and memory growth per page
// of each one's process tree (the program and its QtWebEngineProcess
// children, read from /proc), pairs run one after the other, the two taking
// turns first so that a drift of the machine's load falls on both alike,
// and the medians and their ratios.
//
// Both draw the same way: the browser's scene in software
// (QT_QUICK_BACKEND=software), as Harvelo chooses itself where the
// display's OpenGL is a rasteriser on the processor (llvmpipe: Xvfb, most
// virtual machines), or both on the OpenGL path with HARVELO_DRAWING=gl
// (QSG_RHI_BACKEND=opengl) where the machine has one. Harvelo's copy has
// its 归属地 module beside it, as an installed program has.
//
// Harvelo is the real executable in a folder of its own with a settings
// file pointing at the service (speed 1, 去重 on), driven through the X
// server as a user would (xdotool: 导入, 搜索, and at the end 保存). Every
// run's saved list is hashed: the pages read must give the same numbers in
// every run and in every version of the program.
//
//   page_cost_bench [pairs] [measured pages] [warm-up pages]   (5, 150, 20)
//   HARVELO_DRAWING=gl page_cost_bench ...                     (both on the OpenGL path)
//   run under an X server: scripts/with-display.sh build/bin/page_cost_bench
#include "base/AnsiText.h"
#include "support/FakeSearchServer.h"
#include "support/XWindows.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

// Pages per keyword at most, as the settings file's maxpage allows.
constexpr int MostPagesPerKeyword = 76;
constexpr int PaceSeconds = 1;

// A result page that is the same bytes for the same address in every run:
// ten results with a number each (one in three pages repeats a number of
// the page before, for 去重 to drop), dates, prices, QQ numbers, a
// fixed-line number, and the link to the next page.
QByteArray resultPage(const QByteArray &target)
{
    const QByteArray word = queryValue(target, "word");
    const int keyword = word.mid(word.lastIndexOf('+') + 1).toInt();
    const int page = keyword * 1000 + queryValue(target, "pn").toInt() / 10;
    QString body = QStringLiteral("<html><head><meta charset=\"gbk\"><title>广州 服装 %1_百度搜索</title></head><body>"
                                  "<div id=\"head\">网页 新闻 贴吧 知道 音乐 图片 视频 地图</div>")
                       .arg(keyword);
    for (int i = 0; i < 10; ++i) {
        const qint64 serial = qint64(page) * 10 + i;
        const qint64 number = (i == 0 && page % 3 == 0 && page % 1000 > 0)
                                  ? 13000000000 + (serial - 3) * 7919 % 1000000000
                                  : QList<qint64>{13000000000, 15000000000, 18000000000}[i % 3] + serial * 7919 % 1000000000;
        body += QStringLiteral("<div class=\"result\"><h3><a href=\"#\">广州服装批发市场第%1家 _ 童装 女装 男装</a></h3>"
                               "<p>2013-05-%2 本公司专业批发各类服装，价格 %3 元起，QQ：%4，电话：020-8%5，"
                               "手机：%6 联系人：王先生</p><p>www.example%1.com/shop/%7 - 百度快照</p></div>")
                    .arg(serial)
                    .arg(1 + i, 2, 10, QLatin1Char('0'))
                    .arg(35 + i * 7)
                    .arg(10000000 + serial * 37)
                    .arg(1000000 + serial % 9000000)
                    .arg(number)
                    .arg(serial * 13);
    }
    body += QStringLiteral("<p id=\"page\"><a href=\"#\">上一页</a> 1 2 3 4 5 6 7 8 9 10 <a href=\"#\">下一页&gt;</a></p>"
                           "<div id=\"foot\">&copy;2013 Baidu 使用百度前必读</div></body></html>");
    return Ansi::fromUnicode(body);
}

struct Sample
{
    double mainCpuMs = 0;  // the program's own process
    double pageCpuMs = 0;  // the engine's page (renderer) processes
    double otherCpuMs = 0; // the rest of the tree (the zygotes)
    // Memory of the whole tree that no other process shares: what the tree
    // itself allocated. (Its proportional share of shared pages, PSS,
    // moves with every other program that maps the engine's libraries,
    // such as other browsers started on the same machine meanwhile.)
    double privateKiB = 0;
    double mainPrivateKiB = 0; // the same, split as the CPU time is
    double pagePrivateKiB = 0;
    double pssKiB = 0;
    int processes = 0;
};

QByteArray readProc(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The process and every descendant, with CPU time (own and reaped children)
// and PSS.
Sample sampleTree(qint64 root)
{
    std::map<qint64, qint64> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1)
            parents[pid] = fields.at(1).toLongLong();
    }
    // The engine's page processes are forked by its zygote, a child of
    // the program: they are the grandchildren.
    QList<std::pair<qint64, int>> tree{{root, 0}};
    for (qsizetype i = 0; i < tree.size(); ++i)
        for (const auto &[pid, parent] : parents)
            if (parent == tree.at(i).first)
                tree.append({pid, tree.at(i).second + 1});

    const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    Sample s;
    for (const auto &[pid, depth] : tree) {
        const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        // Fields from the state on: utime, stime, cutime, cstime are 14..17 of stat.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 15)
            continue;
        const double cpu = double(fields.at(11).toLongLong() + fields.at(12).toLongLong() + fields.at(13).toLongLong()
                                  + fields.at(14).toLongLong())
                           * msPerTick;
        if (depth == 0)
            s.mainCpuMs += cpu;
        else if (depth >= 2)
            s.pageCpuMs += cpu;
        else
            s.otherCpuMs += cpu;
        const QByteArray rollup = readProc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        const auto kib = [&rollup](const char *field) {
            const QByteArray key = QByteArray("\n") + field + ':';
            const qsizetype at = rollup.indexOf(key);
            if (at < 0)
                return 0.0;
            const qsizetype from = at + key.size();
            return rollup.mid(from, rollup.indexOf('\n', from) - from).trimmed().split(' ').first().toDouble();
        };
        const double priv = kib("Private_Clean") + kib("Private_Dirty") + kib("Swap");
        s.privateKiB += priv;
        if (depth == 0)
            s.mainPrivateKiB += priv;
        else if (depth >= 2)
            s.pagePrivateKiB += priv;
        s.pssKiB += kib("Pss");
        ++s.processes;
    }
    return s;
}

// The growth per page as the median of the slopes between every two of the
// samples taken at each page (Theil and Sen): a heap that gives back or
// takes tens of megabytes at one moment moves the figure from the first
// to the last sample, hardly this one.
double medianSlope(const QList<double> &kib);

struct Figures
{
    double cpuMs = 0, mainMs = 0, pageMs = 0, otherMs = 0, growthKiB = 0, mainGrowthKiB = 0, pageGrowthKiB = 0,
           otherGrowthKiB = 0, pssGrowthKiB = 0, slopeKiB = 0, mainSlopeKiB = 0, pageSlopeKiB = 0;
    int processes = 0;
    QByteArray listHash;
    qint64 listLines = 0;
};

QString environmentNote()
{
    return QString::fromLatin1(readProc(QStringLiteral("/proc/loadavg"))).section(u' ', 0, 2);
}

// The drawing path both programs are given.
QString drawing()
{
    return qEnvironmentVariable("HARVELO_DRAWING", QStringLiteral("software"));
}

QProcessEnvironment drawingEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    env.remove(QStringLiteral("QSG_RHI_BACKEND"));
    if (drawing() == QLatin1String("gl"))
        env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    else
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    return env;
}

class Bench
{
public:
    Bench(QString harvelo, QString pager, int pages, int warmup)
        : m_harvelo(std::move(harvelo)), m_pager(std::move(pager)), m_pages(pages), m_warmup(warmup),
          m_keywords((warmup + pages + 5 + MostPagesPerKeyword - 1) / MostPagesPerKeyword),
          m_pagesPerKeyword((warmup + pages + 5 + m_keywords - 1) / m_keywords)
    {
    }

    std::optional<Figures> runPager() { return run(false); }
    std::optional<Figures> runHarvelo() { return run(true); }

private:
    std::optional<Figures> run(bool harvelo)
    {
        Sample first, last;
        QList<double> treeKiB, mainKiB, pageKiB; // at every measured page
        int served = 0;
        QProcess program;
        FakeSearchServer server([&](const QByteArray &target) {
            ++served;
            // Sampled as the request for page `warmup` + 1 and for page
            // `warmup` + `pages` + 1 arrive: exactly `pages` page cycles apart.
            if (served > m_warmup && served <= m_warmup + m_pages + 1) {
                const Sample s = sampleTree(program.processId());
                treeKiB.append(s.privateKiB);
                mainKiB.append(s.mainPrivateKiB);
                pageKiB.append(s.pagePrivateKiB);
                if (served == m_warmup + 1)
                    first = s;
                else
                    last = s;
            }
            return FakeReply(resultPage(target));
        });
        if (!server.listen())
            return std::nullopt;
        QTemporaryDir dir;
        const QString exe = dir.filePath(QStringLiteral("harvelo"));
        const QString keywords = dir.filePath(QStringLiteral("keywords.txt"));
        const QString ini = dir.filePath(QStringLiteral("harvelo.ini"));
        QStringList args;
        if (harvelo) {
            QFile::copy(m_harvelo, exe);
#ifdef HARVELO_GEOCODER_MODULE
            QFile::copy(QStringLiteral(HARVELO_GEOCODER_MODULE), dir.filePath(QStringLiteral("harvelo_geocoder.so")));
#endif
            QFile settings(ini);
            if (!settings.open(QIODevice::WriteOnly))
                return std::nullopt;
            settings.write("[config]\r\nhost=" + server.hostAndPort() + "\r\nspeed=" + QByteArray::number(PaceSeconds)
                           + "\r\nmaxpage=" + QByteArray::number(m_pagesPerKeyword) + "\r\nquchong=1\r\n");
            settings.close();
            QFile list(keywords);
            if (!list.open(QIODevice::WriteOnly))
                return std::nullopt;
            for (int k = 0; k < m_keywords; ++k)
                list.write(Ansi::fromUnicode(u"广州 服装 ") + QByteArray::number(k) + "\r\n");
            list.close();
            program.setProgram(exe);
        } else {
            program.setProgram(m_pager);
            args = {QString::fromLatin1(server.hostAndPort()), QString::number(m_keywords), QString::number(m_pagesPerKeyword),
                    QString::number(PaceSeconds)};
        }
        program.setArguments(args);
        program.setProcessEnvironment(drawingEnvironment());
        program.setWorkingDirectory(dir.path());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start();
        if (!program.waitForStarted())
            return std::nullopt;
        auto cleanup = qScopeGuard([&] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
        });

        Figures f;
        if (harvelo) {
            const WindowBox main = waitForWindow(QStringLiteral("Harvelo"));
            if (!main.id)
                return fail("the main window did not appear");
            const QPoint origin = main.rect.topLeft();
            WindowBox dialog = clickFor(button(origin, 0), QStringLiteral("导入关键字列表文件"));
            if (!dialog.id)
                return fail("the import dialog did not appear");
            answer(dialog.id, keywords);
            windowGone(QStringLiteral("导入关键字列表文件"));
            const WindowBox prompt = clickFor(button(origin, 1), QStringLiteral("搜索参数设置"));
            if (!prompt.id)
                return fail("the start-position prompt did not appear");
            answer(prompt.id, QString());
            // The run ends by itself after its last keyword and saves its position.
            const int total = m_keywords * m_pagesPerKeyword;
            if (!QTest::qWaitFor([&] { return readProc(ini).contains("process="); }, (total + 60) * 1000))
                return fail("the run did not end");
            if (served != total)
                return fail("the run did not request every page");
            // With the 归属地 module beside it, the run ends by showing its
            // province summary, which may lie over the buttons.
            if (const WindowBox chart = waitForWindow(QStringLiteral("号码归属地统计"), 5000); chart.id) {
                xdotool({QStringLiteral("windowclose"), QString::number(chart.id)});
                windowGone(QStringLiteral("号码归属地统计"));
            }
            dialog = clickFor(button(origin, 3), QStringLiteral("搜索结果保存为"));
            if (!dialog.id)
                return fail("the save dialog did not appear");
            const QString results = dir.filePath(QStringLiteral("results.txt"));
            answer(dialog.id, results);
            if (!QTest::qWaitFor([&] { return QFile::exists(results); }, 15000))
                return fail("the results were not saved");
            // Written beside and renamed into place: once there, it is whole.
            const QByteArray saved = readProc(results);
            f.listHash = QCryptographicHash::hash(saved, QCryptographicHash::Sha256).toHex().left(16);
            f.listLines = saved.count('\n');
        } else {
            // The event loop must run: the service is in this thread.
            if (!QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; },
                                 (m_keywords * m_pagesPerKeyword + 60) * 1000))
                return fail("the pager did not finish");
        }
        if (last.processes == 0)
            return fail("too few pages were served");
        f.mainMs = (last.mainCpuMs - first.mainCpuMs) / m_pages;
        f.pageMs = (last.pageCpuMs - first.pageCpuMs) / m_pages;
        f.otherMs = (last.otherCpuMs - first.otherCpuMs) / m_pages;
        f.cpuMs = f.mainMs + f.pageMs + f.otherMs;
        f.growthKiB = (last.privateKiB - first.privateKiB) / m_pages;
        f.mainGrowthKiB = (last.mainPrivateKiB - first.mainPrivateKiB) / m_pages;
        f.pageGrowthKiB = (last.pagePrivateKiB - first.pagePrivateKiB) / m_pages;
        f.otherGrowthKiB = f.growthKiB - f.mainGrowthKiB - f.pageGrowthKiB;
        f.pssGrowthKiB = (last.pssKiB - first.pssKiB) / m_pages;
        f.slopeKiB = medianSlope(treeKiB);
        f.mainSlopeKiB = medianSlope(mainKiB);
        f.pageSlopeKiB = medianSlope(pageKiB);
        f.processes = last.processes;
        return f;
    }

    static std::optional<Figures> fail(const char *why)
    {
        std::fprintf(stderr, "page_cost_bench: %s\n", why);
        return std::nullopt;
    }

    QString m_harvelo, m_pager;
    int m_pages, m_warmup, m_keywords, m_pagesPerKeyword;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double medianSlope(const QList<double> &kib)
{
    QList<double> slopes;
    for (qsizetype i = 0; i < kib.size(); ++i)
        for (qsizetype j = i + 1; j < kib.size(); ++j)
            slopes.append((kib[j] - kib[i]) / double(j - i));
    return median(slopes);
}

void printRun(const char *who, int pair, const Figures &f)
{
    const QByteArray list = f.listHash.isEmpty() ? QByteArray()
                                                 : QByteArray(", list " + f.listHash + " " + QByteArray::number(f.listLines) + " lines");
    std::printf("%-8s pair %d: CPU %6.2f ms/page (main %6.2f, page %6.2f, other %5.2f), growth %6.2f KiB/page "
                "(main %6.2f, page %6.2f, other %6.2f; PSS %7.2f), median slope %6.2f KiB/page (main %6.2f, page %6.2f), "
                "%d processes%s (load %s)\n",
                who, pair, f.cpuMs, f.mainMs, f.pageMs, f.otherMs, f.growthKiB, f.mainGrowthKiB, f.pageGrowthKiB,
                f.otherGrowthKiB, f.pssGrowthKiB, f.slopeKiB, f.mainSlopeKiB, f.pageSlopeKiB, f.processes, list.constData(),
                qPrintable(environmentNote()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int pages = argc > 2 ? std::max(10, atoi(argv[2])) : 150;
    const int warmup = argc > 3 ? std::max(2, atoi(argv[3])) : 20;
    const QString bin = QCoreApplication::applicationDirPath();
    const QString harvelo = qEnvironmentVariable("HARVELO_EXE", bin + QStringLiteral("/harvelo"));
    Bench bench(harvelo, bin + QStringLiteral("/page_pager"), pages, warmup);
    std::printf("%d pairs, %d pages measured after %d, one page every %d s; harvelo: %s; both drawn: %s\n", pairs, pages,
                warmup, PaceSeconds, qPrintable(harvelo), qPrintable(drawing()));

    QList<Figures> pager, program;
    for (int pair = 1; pair <= pairs; ++pair) {
        std::optional<Figures> p, h;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (pair % 2 == 1)) {
                p = bench.runPager();
                if (!p)
                    return 1;
                printRun("pager", pair, *p);
            } else {
                h = bench.runHarvelo();
                if (!h)
                    return 1;
                printRun("harvelo", pair, *h);
            }
        }
        pager.append(*p);
        program.append(*h);
    }
    auto medianOf = [](const QList<Figures> &runs, double Figures::*field) {
        QList<double> values;
        for (const Figures &f : runs)
            values.append(f.*field);
        return median(values);
    };
    std::printf("\nmedians of %d pairs      pager    harvelo   ratio\n", pairs);
    const std::pair<const char *, double Figures::*> rows[] = {
        {"CPU per page (ms)", &Figures::cpuMs},       {"  main process", &Figures::mainMs},
        {"  page process", &Figures::pageMs},          {"  other processes", &Figures::otherMs},
        {"growth per page (KiB)", &Figures::growthKiB}, {"  main process", &Figures::mainGrowthKiB},
        {"  page process", &Figures::pageGrowthKiB},  {"  other processes", &Figures::otherGrowthKiB},
        {"median slope (KiB/page)", &Figures::slopeKiB}, {"  main process", &Figures::mainSlopeKiB},
        {"  page process", &Figures::pageSlopeKiB},
    };
    for (const auto &[name, field] : rows) {
        const double a = medianOf(pager, field), b = medianOf(program, field);
        std::printf("%-26s %8.2f %8.2f %7.2f\n", name, a, b, a != 0 ? b / a : 0.0);
    }
    // The ratio of each pair too: the machine's load changes between pairs
    // far more than within one.
    QList<double> cpuRatios, growthRatios, slopeRatios;
    for (qsizetype i = 0; i < pager.size(); ++i) {
        cpuRatios.append(program[i].cpuMs / pager[i].cpuMs);
        growthRatios.append(pager[i].growthKiB != 0 ? program[i].growthKiB / pager[i].growthKiB : 0);
        slopeRatios.append(pager[i].slopeKiB != 0 ? program[i].slopeKiB / pager[i].slopeKiB : 0);
    }
    std::printf("median of the pairs' ratios: CPU %.2f, growth %.2f, slope %.2f\n", median(cpuRatios), median(growthRatios),
                median(slopeRatios));
    QSet<QByteArray> hashes;
    for (const Figures &f : program)
        hashes.insert(f.listHash);
    std::printf("saved result lists: %s (%lld lines)%s\n", program.first().listHash.constData(),
                program.first().listLines, hashes.size() == 1 ? ", the same in every run" : ", DIFFERENT between runs");
    return hashes.size() == 1 ? 0 : 1;
}
