// The result list under a long run. The main window, shown, is filled to
// 10,000, 100,000 and 1,000,000 rows; at each size it lists pages of ten new
// numbers the way a run does (the session's listing of a page, then the
// repaint), and the median time of a page is printed with the ratio of the
// last size to the first: a list whose cost does not grow with its length
// keeps that near 1. At each size also scrolling (a jump to a random row,
// repainted) is timed; at the largest, clearing at a new search (with the
// repaint) and saving every row with 保存 (as text, CSV and workbook: from
// the click to the file in place, with the longest the window went without
// answering meanwhile, since it is written aside). Last, the
// list's memory at 1,000,000 rows: the heap in use (glibc's mallinfo2)
// before and after filling it page by page, the rows alone and the rows with
// where each was found, for pages of 10 and of 1 new number.
//
//   cmake --build build --target listing_bench
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/listing_bench [pages per size]
#include "app/FileCommands.h"
#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "app/NumberListOrder.h"
#include "app/NumberListView.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "search/NumberScan.h"
#include "search/RequestUrl.h"
#include "search/SearchSession.h"
#include "support/ScriptedBrowser.h"

#include <QApplication>
#include <QDateTime>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <time.h>
#include <random>
#include <tuple>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double elapsedMs(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The window thread's own processor time: what a page costs the window,
// whatever else the machine runs beside it.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int pagesPerSize = argc > 1 ? std::max(10, atoi(argv[1])) : 300;

    QTemporaryDir dir;
    QString savedPath = dir.filePath(QStringLiteral("numbers.txt"));
    Dialogs::setHook([&](const Dialogs::Request &) { return Dialogs::Answer{Dialogs::Answer::Ok, {}, {savedPath}}; });
    ScriptedBrowser *browser = nullptr;
    MainWindow window(scriptedEnvironment(browser, dir.path()));
    window.run().MobilePrefixes = standardMobilePrefixes();
    window.dedupeBox->setChecked(false);
    window.show();
    QApplication::processEvents();

    std::mt19937 rng(7);
    qint64 next = 13000000000;
    // Rows put in without timing, in big pieces, to reach the next size.
    const auto fillTo = [&](int rows) {
        if (window.resultModel->count() > rows)
            window.resultModel->clear();
        while (window.resultModel->count() < rows) {
            QList<QByteArray> numbers;
            const int count = std::min(100000, rows - window.resultModel->count());
            numbers.reserve(count);
            for (int i = 0; i < count; ++i)
                numbers.append(QByteArray::number(next++));
            window.resultModel->appendNumbers(numbers);
        }
        window.resultList->scrollToBottom();
        window.repaint();
        QApplication::processEvents();
    };

    std::printf("%-10s %16s %14s %16s\n", "rows", "page median ms", "page max ms", "scroll median ms");
    double firstPage = 0, lastPage = 0, firstScroll = 0, lastScroll = 0;
    for (const int size : {10000, 100000, 1000000}) {
        fillTo(size - pagesPerSize * 10 / 2); // the pages run around the size
        std::vector<double> pageMs, scrollMs;
        for (int p = 0; p < pagesPerSize; ++p) {
            QList<QByteArray> lines;
            for (int i = 0; i < 10; ++i)
                lines.append(QByteArrayLiteral("电话 ") + QByteArray::number(next++) + QByteArrayLiteral(" 联系"));
            window.run().PageLines = lines;
            QElapsedTimer t;
            t.start();
            window.session->listPageNumbers();
            window.repaint();
            QApplication::processEvents();
            pageMs.push_back(elapsedMs(t));
        }
        for (int s = 0; s < 50; ++s) {
            QScrollBar *bar = window.resultList->verticalScrollBar();
            QElapsedTimer t;
            t.start();
            bar->setValue(int(rng() % std::uint32_t(bar->maximum() + 1)));
            window.resultList->repaint();
            QApplication::processEvents();
            scrollMs.push_back(elapsedMs(t));
        }
        window.resultList->scrollToBottom();
        const double page = median(pageMs);
        const double scroll = median(scrollMs);
        std::printf("%-10d %16.3f %14.3f %16.3f\n", window.resultModel->count(), page,
                    *std::max_element(pageMs.begin(), pageMs.end()), scroll);
        if (firstPage == 0) {
            firstPage = page;
            firstScroll = scroll;
        }
        lastPage = page;
        lastScroll = scroll;
    }
    std::printf("page cost, 1,000,000 rows to 10,000 rows: %.2f x (target <= 1.5)\n", lastPage / firstPage);
    std::printf("scrolling, 1,000,000 rows to 10,000 rows: %.2f x\n", lastScroll / firstScroll);

    // Pages of 100 numbers spread over every prefix the scan lists: the
    // numbers above share a few prefixes, these ask the phone-number library
    // for the home of almost every one (a build without it shows what the
    // 归属地 column costs). Sorted by 归属地 too, where the column exists.
    const auto timeRandomPages = [&] {
        std::vector<double> ms, cpuMs;
        for (int p = 0; p < pagesPerSize / 3; ++p) {
            QList<QByteArray> lines;
            for (int i = 0; i < 100; ++i)
                lines.append(QByteArray::number(13000000000LL + qint64(rng() % 6) * 1000000000LL
                                                + qint64(rng() % 1000000000u)));
            window.run().PageLines = lines;
            QElapsedTimer t;
            const double cpuBefore = threadCpuMs();
            t.start();
            window.session->listPageNumbers();
            window.repaint();
            QApplication::processEvents();
            ms.push_back(elapsedMs(t));
            cpuMs.push_back(threadCpuMs() - cpuBefore);
        }
        return std::pair{median(ms), median(cpuMs)};
    };
    const auto [randomWall, randomCpu] = timeRandomPages();
    std::printf("pages of 100 numbers of random prefixes at %d rows: median %.3f ms a page (window thread's CPU %.3f ms)\n",
                window.resultModel->count(), randomWall, randomCpu);
    if (window.resultModel->columnCount() > 1) {
        // The same binary with the column hidden from the header's menu: the
        // homes are still learnt aside, only not drawn.
        window.resultList->setColumnShown(1, false);
        QApplication::processEvents();
        const auto [hiddenWall, hiddenCpu] = timeRandomPages();
        std::printf("the same, the 归属地 column hidden, at %d rows: median %.3f ms a page (window thread's CPU %.3f ms)\n",
                    window.resultModel->count(), hiddenWall, hiddenCpu);
        window.resultList->setColumnShown(1, true);
        QApplication::processEvents();
        // The 运营商 column's own cost: the same pages with it hidden, in
        // rounds alternating shown and hidden so that neither side gets the
        // quieter moments of the machine.
        if (window.resultModel->columnCount() > NumberListModel::CarrierColumn) {
            std::vector<double> shownWall, shownCpu, hiddenWall2, hiddenCpu2;
            for (int round = 0; round < 6; ++round) {
                const bool shown = round % 2 == 0;
                window.resultList->setColumnShown(NumberListModel::CarrierColumn, shown);
                QApplication::processEvents();
                const auto [wall, cpu] = timeRandomPages();
                (shown ? shownWall : hiddenWall2).push_back(wall);
                (shown ? shownCpu : hiddenCpu2).push_back(cpu);
            }
            window.resultList->setColumnShown(NumberListModel::CarrierColumn, true);
            QApplication::processEvents();
            std::printf("the same, 运营商 shown against hidden, at %d rows: median %.3f against %.3f ms a page "
                        "(window thread's CPU %.3f against %.3f ms): the column adds %.3f ms CPU a page (target <= 0.5)\n",
                        window.resultModel->count(), median(shownWall), median(hiddenWall2), median(shownCpu),
                        median(hiddenCpu2), median(shownCpu) - median(hiddenCpu2));
        }
        window.resultList->header()->setSortIndicator(1, Qt::AscendingOrder);
        QApplication::processEvents();
        const auto [sortedWall, sortedCpu] = timeRandomPages();
        std::printf("the same, the list sorted by 归属地, at %d rows: median %.3f ms a page (window thread's CPU %.3f ms)\n",
                    window.resultModel->count(), sortedWall, sortedCpu);
        window.resultList->header()->setSortIndicator(-1, Qt::AscendingOrder);
        QApplication::processEvents();
    }

    // Saving and clearing: the median of five rounds at each end, the list
    // filled again before each one.
    // 保存 writes aside: timed from the click to the file in place, with
    // the longest the window went without answering meanwhile (a timer
    // every 5 ms notes the gaps between its turns).
    double longestStall = 0;
    const auto timeSave = [&](int rows) {
        std::vector<double> ms;
        std::vector<double> stalls;
        for (int round = 0; round < 5; ++round) {
            if (rows > 0) // else the list as it stands
                fillTo(rows);
            bool done = false;
            const QMetaObject::Connection saved =
                QObject::connect(window.files, &FileCommands::resultsSaved, [&done] { done = true; });
            QElapsedTimer t;
            QElapsedTimer gap;
            double stall = 0;
            QTimer beat;
            beat.setInterval(5);
            QObject::connect(&beat, &QTimer::timeout, [&] {
                stall = std::max(stall, elapsedMs(gap));
                gap.restart();
            });
            t.start();
            gap.start();
            beat.start();
            window.saveButton->click();
            stall = std::max(stall, elapsedMs(gap)); // the click itself holds the window
            gap.restart();
            while (!done)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ms.push_back(elapsedMs(t));
            stalls.push_back(stall);
            QObject::disconnect(saved);
        }
        longestStall = *std::max_element(stalls.begin(), stalls.end());
        return median(ms);
    };
    const auto timeClear = [&](int rows) {
        std::vector<double> ms;
        for (int round = 0; round < 5; ++round) {
            fillTo(rows);
            QElapsedTimer t;
            t.start();
            window.resultModel->clear(); // what a new search does first
            window.repaint();
            QApplication::processEvents();
            ms.push_back(elapsedMs(t));
        }
        return median(ms);
    };
    const double saveMillion = timeSave(1000000);
    std::printf("save (保存) of 1,000,000 rows: %.0f ms, %.1f MB written (target < 500 ms); the window's longest "
                "wait meanwhile %.1f ms (target <= 100)\n",
                saveMillion, double(QFileInfo(savedPath).size()) / 1e6, longestStall);
    savedPath = dir.filePath(QStringLiteral("numbers.csv"));
    const double saveCsv = timeSave(1000000);
    std::printf("save (保存) of 1,000,000 rows as CSV, rows without sources: %.0f ms, %.1f MB written; the window's "
                "longest wait meanwhile %.1f ms\n",
                saveCsv, double(QFileInfo(savedPath).size()) / 1e6, longestStall);
    savedPath = dir.filePath(QStringLiteral("numbers.xlsx"));
    const double saveBook = timeSave(1000000);
    std::printf("save (保存) of 1,000,000 rows as a workbook, rows without sources: %.0f ms, %.1f MB written; the "
                "window's longest wait meanwhile %.1f ms\n",
                saveBook, double(QFileInfo(savedPath).size()) / 1e6, longestStall);
    savedPath = dir.filePath(QStringLiteral("numbers.txt"));
    const double clearSmall = timeClear(10000);
    const double clearMillion = timeClear(1000000);
    std::printf("clearing at a new search, with the repaint: %.3f ms at 10,000 rows, %.3f ms at 1,000,000 (%.2f x)\n",
                clearSmall, clearMillion, clearMillion / clearSmall);

    // The list's memory: its model (the view keeps nothing a row), filled
    // page by page away from the window, whose event loop would count too.
    // Every page is its own source (its address differs by the offset), a
    // keyword has `pagesPerKeyword` pages.
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    const QByteArray host = "www.baidu.com";
    const auto fillPages = [&](NumberListModel &model, int rows, int pageSize, int pagesPerKeyword, bool withSources) {
        qint64 number = 13000000000;
        int keyword = 0;
        int page = 1;
        QByteArray word = Ansi::fromUnicode(u"广州 服装 批发 ") + QByteArray::number(keyword);
        QByteArray base = MakeBaseUrl(host, UrlEncodeKeyword(word));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QList<QByteArray> numbers;
        while (model.count() < rows) {
            numbers.clear();
            for (int i = 0; i < pageSize; ++i)
                numbers.append(QByteArray::number(number++));
            if (withSources)
                model.appendNumbers(numbers, NumberSource{word, page, MakePageUrl(base, (page - 1) * 10), now});
            else
                model.appendNumbers(numbers);
            if (++page > pagesPerKeyword) {
                page = 1;
                word = Ansi::fromUnicode(u"广州 服装 批发 ") + QByteArray::number(++keyword);
                base = MakeBaseUrl(host, UrlEncodeKeyword(word));
            }
        }
    };
    const auto bytesARow = [&](int pageSize, int pagesPerKeyword, bool withSources) {
        malloc_trim(0);
        const qint64 before = heapInUse();
        NumberListModel model;
        fillPages(model, 1000000, pageSize, pagesPerKeyword, withSources);
        return double(heapInUse() - before) / model.count();
    };
    std::printf("list memory at 1,000,000 rows, heap bytes a row (keyword \"广州 服装 批发 N\", address of %d bytes):\n",
                int(MakePageUrl(MakeBaseUrl(host, UrlEncodeKeyword(Ansi::fromUnicode(u"广州 服装 批发 100"))), 750).size()));
    for (const auto &[pageSize, pagesPerKeyword, what] :
         {std::tuple{10, 76, "10 numbers a page, 76 pages a keyword"}, std::tuple{1, 76, "1 number a page, 76 pages a keyword"},
          std::tuple{1, 10, "1 number a page, 10 pages a keyword"}, std::tuple{1, 1, "1 number a keyword (worst case)"}}) {
        const double rowsAlone = bytesARow(pageSize, pagesPerKeyword, false);
        const double bytes = bytesARow(pageSize, pagesPerKeyword, true);
        std::printf("  %-40s rows alone (as before) %6.2f, with sources %6.2f: +%.2f (target +64)\n", what, rowsAlone,
                    bytes, bytes - rowsAlone);
    }
    // 保存 as CSV of a list whose rows all have sources.
    window.resultModel->clear();
    fillPages(*window.resultModel, 1000000, 10, 76, true);
    savedPath = dir.filePath(QStringLiteral("numbers.csv"));
    {
        const double ms = timeSave(0);
        std::printf("save (保存) of 1,000,000 rows with sources as CSV: %.0f ms, %.1f MB written; the window's longest "
                    "wait meanwhile %.1f ms\n",
                    ms, double(QFileInfo(savedPath).size()) / 1e6, longestStall);
        savedPath = dir.filePath(QStringLiteral("numbers.xlsx"));
        const double book = timeSave(0);
        std::printf("save (保存) of 1,000,000 rows with sources as a workbook: %.0f ms, %.1f MB written; the window's "
                    "longest wait meanwhile %.1f ms\n",
                    book, double(QFileInfo(savedPath).size()) / 1e6, longestStall);
    }

    // Sorting a long list whose homes are not learnt yet, as right after a
    // restore: from the header's sort indicator set (what a click does) to
    // the sorted order shown, a timer ticks every 10 ms on the window's
    // thread; the longest gap between ticks is the longest the window did
    // not answer.
    if (window.resultModel->columnCount() > 1) {
        window.resultModel->clear();
        std::mt19937_64 random(99);
        QList<QByteArray> numbers;
        while (window.resultModel->count() < 1000000) {
            numbers.clear();
            for (int i = 0; i < 10; ++i)
                numbers.append(QByteArray::number(13000000000LL + qint64(random() % 6000000000ull)));
            window.resultModel->appendNumbers(numbers);
        }
        QApplication::processEvents();
        QHeaderView *header = window.resultList->header();
        for (const auto &[column, order, what] :
             {std::tuple{1, Qt::AscendingOrder, "by 归属地, its homes not learnt yet"},
              std::tuple{0, Qt::DescendingOrder, "by number, descending"},
              std::tuple{1, Qt::DescendingOrder, "by 归属地 again, descending"}}) {
            QElapsedTimer clock;
            clock.start();
            qint64 last = 0;
            double longest = 0;
            QEventLoop loop;
            QTimer tick;
            tick.setInterval(10);
            QObject::connect(&tick, &QTimer::timeout, &loop, [&, column = column, order = order] {
                const qint64 now = clock.nsecsElapsed();
                longest = std::max(longest, double(now - last) / 1e6);
                last = now;
                if ((window.resultOrder->isSorted() && window.resultOrder->sortColumn() == column
                     && window.resultOrder->sortOrder() == order)
                    || clock.elapsed() > 120000)
                    loop.quit();
            });
            tick.start();
            last = clock.nsecsElapsed();
            header->setSortIndicator(column, order);
            loop.exec();
            std::printf("sort of 1,000,000 rows %s: shown sorted after %.0f ms, longest the window did not answer %.1f ms "
                        "(target <= 100)\n",
                        what, double(clock.nsecsElapsed()) / 1e6, longest);
        }
        header->setSortIndicator(-1, Qt::AscendingOrder);
    }

    Dialogs::setHook({});
    window.hide();
    return 0;
}
