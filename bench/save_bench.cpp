// 保存 of a big list in each format: the time to write it and the peak
// memory the writing added, for text, CSV and the Excel workbook. The rows
// are those of a long run: pages of ten new numbers, each page its own
// source, a keyword every five pages, with the homes and carriers (the
// phone-number library's module where the build has it).
//
// Each format is written in a process of its own, so that one's peak does
// not hide another's: the peak resident size (VmHWM) is reset once the rows
// are made, and read after the write.
//
//   cmake --build build --target save_bench
//   build/bin/save_bench [rows] [rounds]      (default 1,000,000 rows, 3 rounds)
#include "base/AnsiText.h"
#include "files/NumberRows.h"
#include "files/NumberSources.h"
#include "files/ResultCsv.h"
#include "files/ResultWorkbook.h"
#include "files/TextLines.h"
#include "search/NumberHome.h"
#include "search/RequestUrl.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').first().toLongLong();
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

int writeOne(const QString &format, const QString &path, int rows)
{
    NumberRows numbers;
    NumberSources sources;
    numbers.reserve(rows, qsizetype(rows) * 11);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    qint64 number = 13000000000;
    int keyword = 0;
    int page = 1;
    QByteArray word = Ansi::fromUnicode(u"广州 服装 批发 0");
    QByteArray base = MakeBaseUrl("www.baidu.com", UrlEncodeKeyword(word));
    for (int row = 0; row < rows; row += 10) {
        const int count = std::min(10, rows - row);
        for (int i = 0; i < count; ++i) {
            // Spread over ten thousand 7-digit prefixes, as a long run finds them.
            numbers.append(QByteArray::number(number));
            number += 101;
        }
        sources.append(count, NumberSource{word, page, MakePageUrl(base, (page - 1) * 10), now});
        if (++page > 5) {
            page = 1;
            word = Ansi::fromUnicode(u"广州 服装 批发 ") + QByteArray::number(++keyword);
            base = MakeBaseUrl("www.baidu.com", UrlEncodeKeyword(word));
        }
    }
    NumberHome *homes = NumberHome::available() ? &NumberHome::shared() : nullptr;
    if (homes)
        homes->preload();
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    if (format == u"txt") {
        TextLineWriter writer(path);
        for (qsizetype row = 0; row < numbers.size(); ++row)
            writer.write(numbers.at(row));
        writer.commit();
    } else if (format == u"csv") {
        WriteResultCsv(path, numbers, sources, homes);
    } else {
        WriteResultWorkbook(path, numbers, sources, homes);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const qint64 peak = statusKiB("VmHWM:");
    std::printf("%.1f %lld %lld\n", ms, peak - before, QFileInfo(path).size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0)
        return writeOne(QString::fromLatin1(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir dir;
    std::printf("保存 of %d rows (pages of 10, a source each), %s; median of %d rounds, formats interleaved\n", rows,
                NumberHome::available() ? "with homes and carriers" : "without the phone-number library", rounds);
    const QStringList formats{QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("xlsx")};
    std::vector<std::vector<double>> ms(3), peak(3), size(3);
    for (int round = 0; round < rounds; ++round)
        for (int f = 0; f < 3; ++f) {
            const QString path = dir.filePath(QStringLiteral("saved.") + formats[f]);
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--write"), formats[f], path, QString::number(rows)});
            if (!child.waitForFinished(600000) || child.exitCode() != 0) {
                std::fprintf(stderr, "writing %s failed: %s\n", qPrintable(formats[f]),
                             child.readAllStandardError().constData());
                return 1;
            }
            const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
            ms[f].push_back(figures.value(0).toDouble());
            peak[f].push_back(figures.value(1).toDouble() / 1024.0);
            size[f].push_back(figures.value(2).toDouble() / 1e6);
        }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%-6s %12s %18s %12s %14s\n", "format", "write ms", "peak added MiB", "file MB", "time to CSV");
    const double csv = median(ms[1]);
    for (int f = 0; f < 3; ++f)
        std::printf("%-6s %12.0f %18.1f %12.1f %13.2fx\n", qPrintable(formats[f]), median(ms[f]), median(peak[f]),
                    median(size[f]), median(ms[f]) / csv);
    return 0;
}
