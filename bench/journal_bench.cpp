// What the result list's journal costs a page: each page's numbers appended
// in one write and synced to the disk, as a run does before it asks for the
// next page. Prints the bytes a page adds and the median, 90th percentile
// and largest time of an append with its sync, beside the same appends
// without the sync (what the sync itself costs), then the time to read back
// and mend a journal of a long run at start-up. Every page carries its
// source (keyword, page, address, time) as a run's pages do; a fourth
// argument "bare" journals the numbers alone, as before they had sources.
//
//   cmake --build build --target journal_bench
//   build/bin/journal_bench [pages] [numbers per page] [folder] [bare]
//
// The folder defaults to a temporary one; pass the folder the settings file
// lives in to measure that disk.
#include "base/SystemFile.h"
#include "base/AnsiText.h"
#include "files/ListJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figures
{
    double median = 0, p90 = 0, max = 0, total = 0;
};

Figures figures(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    Figures f;
    f.median = us[us.size() / 2];
    f.p90 = us[us.size() * 9 / 10];
    f.max = us.back();
    for (double u : us)
        f.total += u;
    return f;
}

QList<QByteArray> page(int index, int count)
{
    QList<QByteArray> numbers;
    for (int i = 0; i < count; ++i)
        numbers.append("13" + QByteArray::number(qint64(index) * count + i).rightJustified(9, '0'));
    return numbers;
}

// Where page `index` was found: 76 pages a keyword, the program's own address.
NumberSource sourceOf(int index)
{
    const QByteArray keyword = Ansi::fromUnicode(u"广州 服装 批发 ") + QByteArray::number(index / 76);
    const int page = index % 76 + 1;
    QByteArray word;
    for (const char c : keyword)
        word += "%" + QByteArray::number(uchar(c), 16).toUpper();
    return NumberSource{keyword, page,
                        "http://www.baidu.com/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=" + word + "&pn="
                            + QByteArray::number((page - 1) * 10) + "&cl=3",
                        1798880000 + index};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;
    const int perPage = argc > 2 ? std::max(1, atoi(argv[2])) : 8;
    const bool bare = argc > 4 && QByteArray(argv[4]) == "bare";
    QTemporaryDir temporary(argc > 3 ? QDir(QString::fromLocal8Bit(argv[3])).filePath(QStringLiteral("journal-bench-XXXXXX"))
                                     : QDir::tempPath() + QStringLiteral("/journal-bench-XXXXXX"));
    if (!temporary.isValid()) {
        std::fprintf(stderr, "journal_bench: no folder to write in\n");
        return 1;
    }
    const QString path = temporary.filePath(QStringLiteral("harvelo-journal.txt"));

    // The program's way: one write and one sync a page.
    std::vector<double> synced;
    ListJournal journal(path);
    journal.recover();
    QElapsedTimer timer;
    for (int p = 0; p < pages; ++p) {
        const QList<QByteArray> numbers = page(p, perPage);
        const NumberSource source = bare ? NumberSource() : sourceOf(p);
        timer.start();
        if (!journal.append(numbers, source)) {
            std::fprintf(stderr, "journal_bench: %s\n", qPrintable(journal.errorString()));
            return 1;
        }
        synced.push_back(timer.nsecsElapsed() / 1000.0);
    }
    const qint64 bytes = QFile(path).size();

    // The same appends left to the system's cache: what the sync costs.
    std::vector<double> cached;
    const QString plainPath = temporary.filePath(QStringLiteral("unsynced.txt"));
    for (int p = 0; p < pages; ++p) {
        const QByteArray lines = JournalLines(page(p, perPage), bare ? NumberSource() : sourceOf(p));
        timer.start();
        QFile file(plainPath);
        if (!file.open(QIODevice::Append) || file.write(lines) != lines.size())
            return 1;
        file.close();
        cached.push_back(timer.nsecsElapsed() / 1000.0);
    }

    // Start-up after a crash: reading back the whole journal.
    timer.start();
    const ListJournal::Recovery recovery = ListJournal(path).recover();
    const double recoverMs = timer.nsecsElapsed() / 1e6;

    const Figures s = figures(synced);
    const Figures c = figures(cached);
    std::printf("journal in %s, %d pages of %d numbers%s\n", qPrintable(temporary.path()), pages, perPage,
                bare ? ", numbers alone" : ", with their sources");
    std::printf("bytes a page: %.1f (file %lld bytes, %lld numbers)\n", double(bytes) / pages, bytes,
                qint64(pages) * perPage);
    std::printf("append + sync a page: median %.0f us, p90 %.0f us, max %.0f us, total %.2f s\n", s.median, s.p90,
                s.max, s.total / 1e6);
    std::printf("append, no sync:      median %.0f us, p90 %.0f us, max %.0f us\n", c.median, c.p90, c.max);
    std::printf("sync share of a page: %.0f us (median difference)\n", s.median - c.median);
    std::printf("read back %lld numbers at start-up: %.1f ms\n", qint64(recovery.numbers.size()), recoverMs);
    return recovery.numbers.size() == qsizetype(pages) * perPage ? 0 : 1;
}
