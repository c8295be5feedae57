// Keyword import on a big list: time and memory of CountFileLines and
// ReadTextLines, the two reads the Import command makes of the file.
//
// Reproduce:
//   cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARVELO_CORE_ONLY=ON
//   cmake --build build --target import_bench && build/bin/import_bench [lines] [file]
// Without a file it writes a list of `lines` (default 1,000,000) GBK keywords
// of about 20 bytes each into a temporary folder and imports that.
#include "base/AnsiText.h"
#include "files/TextLines.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// A figure of /proc/self/status in KiB ("VmHWM" is the peak resident size).
long statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    return -1;
}

// Lower the peak mark to the present size, so that the next peak is the
// import's own (Linux 4.0 and later).
bool resetPeak()
{
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

bool writeKeywordFile(const QString &path, long lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray cities[] = {Ansi::fromUnicode(u"广州"), Ansi::fromUnicode(u"深圳"), Ansi::fromUnicode(u"杭州"),
                                 Ansi::fromUnicode(u"成都")};
    const QByteArray trades[] = {Ansi::fromUnicode(u"服装批发"), Ansi::fromUnicode(u"电子配件"),
                                 Ansi::fromUnicode(u"物流公司"), Ansi::fromUnicode(u"装修设计")};
    QByteArray block;
    for (long i = 0; i < lines; ++i) {
        // "城市 行业 123456" CR LF: about 20 bytes a line.
        block += cities[i % 4] + ' ' + trades[(i / 4) % 4] + ' ' + QByteArray::number(100000 + i % 900000) + "\r\n";
        if (block.size() > (1 << 16)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    return f.error() == QFileDevice::NoError;
}

} // namespace

int main(int argc, char **argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir dir;
    QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("keywords.txt"));
    if (argc <= 2 && !writeKeywordFile(path, lines)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double sizeMiB = double(QFileInfo(path).size()) / (1024 * 1024);

    const long rssBefore = statusKiB("VmRSS");
    const bool peakReset = resetPeak();
    QElapsedTimer clock;
    clock.start();
    const qint32 counted = CountFileLines(path);
    const qint64 countNs = clock.nsecsElapsed();
    clock.restart();
    const QList<QByteArray> keywords = ReadTextLines(path);
    const qint64 readNs = clock.nsecsElapsed();
    const long peak = statusKiB("VmHWM");
    const long rssHeld = statusKiB("VmRSS");

    std::printf("file            %.1f MiB, %ld lines written\n", sizeMiB, lines);
    std::printf("CountFileLines  %d lines in %.1f ms\n", counted, countNs / 1e6);
    std::printf("ReadTextLines   %lld lines in %.1f ms\n", static_cast<long long>(keywords.size()), readNs / 1e6);
    std::printf("import total    %.1f ms\n", (countNs + readNs) / 1e6);
    std::printf("memory          before %.1f MiB, held with the list %.1f MiB, peak %.1f MiB%s\n", rssBefore / 1024.0,
                rssHeld / 1024.0, peak / 1024.0, peakReset ? "" : " (peak since process start)");
    std::printf("import's share  peak - before = %.1f MiB = %.2f x the file\n", (peak - rssBefore) / 1024.0,
                (peak - rssBefore) / 1024.0 / sizeMiB);
    return counted == keywords.size() ? 0 : 2;
}
