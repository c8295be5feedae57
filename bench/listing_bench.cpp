// The result list under a long run: the main window lists page after page of
// ten new numbers until it holds 100,000 rows (or the count given), with the
// window shown and repainted after every page as during a run. Prints the
// time of one page (listing plus the repaint that follows it) near several
// list sizes; a smooth list keeps that flat.
//
//   cmake --build build --target listing_bench
//   xvfb-run -a build/bin/listing_bench [rows]
#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "platform/Dialogs.h"
#include "search/NumberScan.h"
#include "support/ScriptedBrowser.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    Dialogs::setHook([](const Dialogs::Request &) { return Dialogs::Answer{Dialogs::Answer::Yes, {}, {}}; });

    QTemporaryDir dir;
    ScriptedBrowser *browser = nullptr;
    MainWindow window(scriptedEnvironment(browser, dir.path()));
    window.run().MobilePrefixes = standardMobilePrefixes();
    window.dedupeBox->setChecked(true);
    window.show();
    QApplication::processEvents();

    constexpr int PerPage = 10;
    const int pages = rows / PerPage;
    std::vector<double> pageMs;
    pageMs.reserve(pages);
    qint64 next = 13000000000;
    QElapsedTimer total;
    total.start();
    for (int p = 0; p < pages; ++p) {
        QList<QByteArray> lines;
        for (int i = 0; i < PerPage; ++i)
            lines.append(QByteArrayLiteral("电话 ") + QByteArray::number(next++) + QByteArrayLiteral(" 联系"));
        window.run().PageLines = lines;
        QElapsedTimer t;
        t.start();
        window.session->listPageNumbers();
        window.repaint();
        QApplication::processEvents();
        pageMs.push_back(t.nsecsElapsed() / 1e6);
    }

    std::printf("rows listed: %d in %d pages of %d, %.0f ms in all\n", window.resultModel->count(), pages, PerPage,
                total.nsecsElapsed() / 1e6);
    std::printf("%-14s %12s %12s\n", "list size", "median ms", "max ms");
    for (double fraction : {0.0, 0.1, 0.5, 0.9}) {
        const int from = int(fraction * pages);
        const int to = std::min(pages, from + std::max(10, pages / 20));
        std::vector<double> window_(pageMs.begin() + from, pageMs.begin() + to);
        std::sort(window_.begin(), window_.end());
        std::printf("%-14d %12.3f %12.3f\n", from * PerPage, window_[window_.size() / 2], window_.back());
    }
    Dialogs::setHook({});
    window.hide();
    return 0;
}
