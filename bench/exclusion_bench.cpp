// The exclusion list read when a run starts: time and memory of
// ReadExclusionFiles on a file of a million numbers (one a line, as a
// number file; or the rows of a CSV as 保存 writes it), and what a lookup
// of the run costs afterwards.
//
// Reproduce:
//   cmake --build build --target exclusion_bench && build/bin/exclusion_bench [numbers] [repeats]
// It writes `numbers` (default 1,000,000) distinct random numbers from 13x to
// 18x into a temporary folder, as a text file and as a CSV, and reads each
// `repeats` times (default 3), each read in a fresh list.
#include "files/ExclusionList.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_set>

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

// Lower the peak mark to the present size (Linux 4.0 and later).
bool resetPeak()
{
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

QList<QByteArray> randomNumbers(long count)
{
    QRandomGenerator random(42);
    std::unordered_set<quint64> taken;
    QList<QByteArray> numbers;
    numbers.reserve(count);
    while (long(numbers.size()) < count) {
        const quint64 value = 13000000000ull + random.bounded(quint64(6000000000ull));
        if (taken.insert(value).second)
            numbers.append(QByteArray::number(value));
    }
    return numbers;
}

bool writeFile(const QString &path, const QList<QByteArray> &numbers, bool csv)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    if (csv)
        block += "\xBA\xC5\xC2\xEB,\xB9\xE9\xCA\xF4\xB5\xD8,keyword,page,address,time\r\n"; // 号码,归属地,...
    for (const QByteArray &number : numbers) {
        if (csv)
            block += number + ",\xB1\xB1\xBE\xA9\xCA\xD0,kw 1,3,http://www.baidu.com/baidu?word=kw&pn=20,2027-01-04 08:00:00\r\n";
        else
            block += number + "\r\n";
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
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir dir;
    QList<QByteArray> numbers = randomNumbers(count);
    const QString text = dir.filePath(QStringLiteral("numbers.txt"));
    const QString csv = dir.filePath(QStringLiteral("numbers.csv"));
    if (!writeFile(text, numbers, false) || !writeFile(csv, numbers, true)) {
        std::fprintf(stderr, "cannot write the files\n");
        return 1;
    }
    // Half the lookups hit, half miss: the same count of numbers not listed.
    QList<QByteArray> probes;
    probes.reserve(count);
    QRandomGenerator random(7);
    for (long i = 0; i < count; ++i)
        probes.append(i % 2 ? numbers.at(random.bounded(qint64(count)))
                            : QByteArray::number(19000000000ull + random.bounded(quint64(900000000ull))));
    numbers.clear();
    numbers.squeeze();

    for (const QString &path : {text, csv}) {
        const double sizeMiB = double(QFileInfo(path).size()) / (1024 * 1024);
        std::printf("%s: %.1f MiB, %ld numbers\n", qPrintable(QFileInfo(path).fileName()), sizeMiB, count);
        for (int r = 0; r < repeats; ++r) {
            const long before = statusKiB("VmRSS");
            const bool peakReset = resetPeak();
            QElapsedTimer clock;
            clock.start();
            const ExclusionList list = ReadExclusionFiles({path});
            const qint64 ns = clock.nsecsElapsed();
            const long held = statusKiB("VmRSS");
            const long peak = statusKiB("VmHWM");
            std::printf("  read %lld numbers in %.1f ms; held %.2f MiB (%.2f bytes a number; the list's own "
                        "arrays %.2f bytes a number), peak - before %.2f MiB%s\n",
                        static_cast<long long>(list.numbers.size()), ns / 1e6, (held - before) / 1024.0,
                        (held - before) * 1024.0 / double(count), double(list.numbers.memoryBytes()) / double(count),
                        (peak - before) / 1024.0, peakReset ? "" : " (peak since start)");
            if (r + 1 == repeats) {
                clock.restart();
                long hits = 0;
                for (const QByteArray &probe : std::as_const(probes))
                    hits += list.numbers.contains(probe) ? 1 : 0;
                const qint64 lookupNs = clock.nsecsElapsed();
                std::printf("  %lld lookups (%ld on the list) in %.1f ms: %.0f ns a lookup\n",
                            static_cast<long long>(probes.size()), hits, lookupNs / 1e6,
                            double(lookupNs) / double(probes.size()));
            }
        }
    }
    return 0;
}
