// Keyword import on a big list: time and memory of ReadKeywordFile, the one
// read the Import command makes of the file (the count and the lines, held
// as one buffer with 4-byte offsets), and for comparison of the two reads it
// made before, CountFileLines and ReadTextLines (a QList of 24-byte
// QByteArrays, one a line).
//
// Reproduce:
//   cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARVELO_CORE_ONLY=ON
//   cmake --build build --target import_bench && build/bin/import_bench [lines] [file]
//   build/bin/import_bench lf 50     (a file of 50 MiB of line feeds)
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
    const bool lineFeeds = argc > 2 && std::strcmp(argv[1], "lf") == 0;
    const long lines = lineFeeds ? std::atol(argv[2]) * 1024 * 1024 : argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir dir;
    QString path = argc > 2 && !lineFeeds ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("keywords.txt"));
    if (lineFeeds) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(lines, '\n')) != lines) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    } else if (argc <= 2 && !writeKeywordFile(path, lines)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double sizeMiB = double(QFileInfo(path).size()) / (1024 * 1024);
    std::printf("file            %.1f MiB, %ld lines written\n", sizeMiB, lines);

    const auto report = [sizeMiB](const char *what, long rssBefore, bool peakReset, qint64 ns, qsizetype count) {
        const long peak = statusKiB("VmHWM");
        const long held = statusKiB("VmRSS");
        std::printf("%-15s %lld lines in %.1f ms; memory before %.1f MiB, held with the list %.1f MiB, peak %.1f MiB%s\n",
                    what, static_cast<long long>(count), ns / 1e6, rssBefore / 1024.0, held / 1024.0,
                    peak / 1024.0, peakReset ? "" : " (peak since process start)");
        std::printf("%-15s held - before = %.1f MiB = %.2f x the file, %.1f bytes a line; peak - before = %.1f MiB\n",
                    "", (held - rssBefore) / 1024.0, (held - rssBefore) / 1024.0 / sizeMiB,
                    count > 0 ? (held - rssBefore) * 1024.0 / double(count) : 0.0, (peak - rssBefore) / 1024.0);
    };

    qint32 counted = 0;
    qsizetype listed = 0;
    {
        const long rssBefore = statusKiB("VmRSS");
        const bool peakReset = resetPeak();
        QElapsedTimer clock;
        clock.start();
        const KeywordFile file = ReadKeywordFile(path);
        const qint64 ns = clock.nsecsElapsed();
        counted = file.count;
        listed = file.lines.size();
        std::printf("ReadKeywordFile counted %d\n", counted);
        report("ReadKeywordFile", rssBefore, peakReset, ns, listed);
    }
    {
        const long rssBefore = statusKiB("VmRSS");
        const bool peakReset = resetPeak();
        QElapsedTimer clock;
        clock.start();
        const qint32 oldCount = CountFileLines(path);
        const QList<QByteArray> keywords = ReadTextLines(path);
        const qint64 ns = clock.nsecsElapsed();
        report("two reads", rssBefore, peakReset, ns, keywords.size());
        if (oldCount != counted || keywords.size() != listed)
            return 2;
    }
    return counted == listed || lineFeeds ? 0 : 2;
}
