// 保存 in the real window while the list holds a million rows with where
// each was found: how long the window went without answering while each
// format was written, and how long the file took to be in place.
//
// The window's model is filled as a long run fills it (pages of ten new
// numbers, each page its own source, 76 pages a keyword), then saved as
// text, CSV and workbook in interleaved rounds. A timer every 5 ms on the
// window's thread notes the gaps between its turns; the longest, from the
// click to the news that the file is in place, is the window's longest
// wait. The click itself (the copy of the rows the writer works from) is
// printed apart.
//
//   cmake --build build --target window_save_bench
//   scripts/with-display.sh build/bin/window_save_bench [rows] [rounds]   (default 1,000,000 rows, 3 rounds)
#include "app/FileCommands.h"
#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "search/RequestUrl.h"
#include "support/ScriptedBrowser.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double elapsedMs(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(10, atoi(argv[1])) : 1000000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QTemporaryDir dir;
    QString savedPath;
    Dialogs::setHook([&](const Dialogs::Request &) { return Dialogs::Answer{Dialogs::Answer::Ok, {}, {savedPath}}; });
    ScriptedBrowser *browser = nullptr;
    MainWindow window(scriptedEnvironment(browser, dir.path()));
    window.show();
    QApplication::processEvents();

    qint64 number = 13000000000;
    int keyword = 0;
    int page = 1;
    QByteArray word = Ansi::fromUnicode(u"广州 服装 批发 0");
    QByteArray base = MakeBaseUrl("www.baidu.com", UrlEncodeKeyword(word));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    while (window.resultModel->count() < rows) {
        QList<QByteArray> numbers;
        for (int i = 0; i < 10; ++i)
            numbers.append(QByteArray::number(number++));
        window.resultModel->appendNumbers(numbers, NumberSource{word, page, MakePageUrl(base, (page - 1) * 10), now});
        if (++page > 76) {
            page = 1;
            word = Ansi::fromUnicode(u"广州 服装 批发 ") + QByteArray::number(++keyword);
            base = MakeBaseUrl("www.baidu.com", UrlEncodeKeyword(word));
        }
    }
    QApplication::processEvents();

    std::printf("保存 in the window of %d rows with their sources\n", window.resultModel->count());
    std::printf("%-6s %6s %10s %16s %18s %10s\n", "format", "round", "click ms", "longest wait ms", "file in place ms",
                "file MB");
    for (int round = 1; round <= rounds; ++round)
        for (const char *suffix : {"txt", "csv", "xlsx"}) {
            savedPath = dir.filePath(QStringLiteral("saved.") + QLatin1String(suffix));
            bool done = false;
            QElapsedTimer total;
            QElapsedTimer gap;
            double wait = 0;
            QTimer beat;
            beat.setInterval(5);
            QObject::connect(&beat, &QTimer::timeout, [&] {
                wait = std::max(wait, elapsedMs(gap));
                gap.restart();
            });
            const auto saved = QObject::connect(window.files, &FileCommands::resultsSaved, [&] {
                wait = std::max(wait, elapsedMs(gap));
                done = true;
            });
            total.start();
            gap.start();
            beat.start();
            window.saveButton->click();
            const double click = elapsedMs(gap);
            wait = std::max(wait, click);
            gap.restart();
            while (!done)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QObject::disconnect(saved);
            std::printf("%-6s %6d %10.1f %16.1f %18.0f %10.1f\n", suffix, round, click, wait, elapsedMs(total),
                        double(QFileInfo(savedPath).size()) / 1e6);
            std::fflush(stdout);
        }
    Dialogs::setHook({});
    return 0;
}
