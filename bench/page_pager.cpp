// The least a program can do that pages through a search service in a Qt
// WebEngine window: one view, the size of Harvelo's browser pane, loading
// the addresses Harvelo requests at Harvelo's pace (the first page at once,
// the second ten seconds later, then one every PACE seconds), and nothing
// else: no text read, no list, no status bar. page_cost_bench measures
// Harvelo against it.
//
//   page_pager HOST:PORT KEYWORDS PAGES PACE
//   (keyword k is "广州 服装 k", PAGES pages each; quits after the last one)
#include "base/AnsiText.h"
#include "search/RequestUrl.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    // As Harvelo: no sandbox for root, and the engine shares its GL
    // contexts with the widgets.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fputs("usage: page_pager HOST:PORT KEYWORDS PAGES PACE\n", stderr);
        return 2;
    }
    const QByteArray host = argv[1];
    const int keywords = std::max(1, atoi(argv[2]));
    const int pages = std::max(1, atoi(argv[3]));
    const int pace = std::max(1, atoi(argv[4]));

    QList<QUrl> addresses;
    for (int k = 0; k < keywords; ++k) {
        const QByteArray base = MakeBaseUrl(host, SearchWord(QByteArray(Ansi::fromUnicode(u"广州 服装 ") + QByteArray::number(k))));
        for (int p = 0; p < pages; ++p)
            addresses.append(QUrl(QString::fromLatin1(MakePageUrl(base, p * 10)), QUrl::TolerantMode));
    }

    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("page_pager"));
    // Harvelo's browser pane in its 688 × 504 window.
    view.resize(503, 419);
    view.show();

    qsizetype next = 0;
    QTimer pacing;
    pacing.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pacing, &QTimer::timeout, &app, [&] {
        if (next == addresses.size()) {
            app.quit();
            return;
        }
        pacing.setInterval(pace * 1000);
        view.setUrl(addresses.at(next++));
    });
    view.setUrl(addresses.at(next++));
    pacing.start(10000);
    return app.exec();
}
