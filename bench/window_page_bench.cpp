// A very big result page in the real main window: how long the window took
// to answer while the page was loaded and while it was read.
//
// The real window with the real browser (Qt WebEngine) runs a search for one
// keyword against a fake service on 127.0.0.1, served from a thread of its
// own so that sending the page costs the window nothing. The page is about
// 50 MiB of GBK: short paragraphs of Chinese text and landline numbers, and
// one mobile number at its very end, which the run must list. The list's
// journal is kept, as in the program.
//
// A thread of its own posts an event to the window every 10 ms and the
// window notes how long each took to be handled. The longest wait is
// printed for the load (Search until the page has loaded) and for the read
// (the tick until the run has ended: the text fetched from the engine,
// converted, scanned, listed and journaled).
//
// Reproduce (on a display; scripts/with-display.sh makes a virtual one):
//   cmake --build build --target window_page_bench
//   scripts/with-display.sh -s "-screen 0 1280x1024x24" build/bin/window_page_bench [MiB] [rounds] [pieces]
// Default: a 50 MiB page, 3 runs (each a fresh window; about 20 s a run),
// paragraphs of 25 pieces of about 115 bytes.
#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "search/SearchSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QByteArray kNumber = "13912345678";

// About `mib` MiB of result page in GBK, with kNumber in its last paragraph.
QByteArray bigPage(int mib, int piecesAParagraph)
{
    const QByteArray head = "<html><head><meta charset=\"gbk\"><title>" + Ansi::fromUnicode(u"大页_百度搜索")
                            + "</title></head><body>\n";
    const QByteArray filler = Ansi::fromUnicode(u"广州服装批发市场 新款女装 厂家直销 诚招代理 地址：白云区机场路 电话：020-");
    QByteArray page = head;
    const qsizetype size = qsizetype(mib) * 1024 * 1024;
    page.reserve(size + 256);
    // By default paragraphs of about 3,000 bytes (25 pieces): lines the scan
    // reads whole, and few enough elements for the engine to lay the page
    // out in seconds. One piece a paragraph makes 470,000 lines of about
    // 110 bytes, which the engine takes nearly a minute to lay out.
    for (int i = 0; page.size() < size;) {
        page += "<p>";
        for (int j = 0; j < piecesAParagraph; ++j, ++i)
            page += filler + QByteArray::number(80000000 + i % 9000000) + ' ';
        page += "</p>\n";
    }
    page += "<p>" + Ansi::fromUnicode(u"联系电话：") + kNumber + "</p></body></html>";
    return page;
}

// Serves `page` for every search request, on a thread of its own; a
// connection a thread.
class PageServer
{
public:
    explicit PageServer(QByteArray page) : m_page(std::move(page))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 16) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { acceptLoop(); });
    }
    ~PageServer()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        for (std::thread &t : m_connections)
            t.join();
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    void acceptLoop()
    {
        while (!m_stop.load()) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client >= 0)
                m_connections.emplace_back([this, client] { serve(client); });
        }
    }
    void serve(int client)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && !m_stop.load()) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        const bool search = request.rfind("GET /baidu", 0) == 0;
        const QByteArray body = search ? m_page : QByteArray();
        const QByteArray response = QByteArray(search ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n")
                                    + "Content-Type: text/html; charset=gbk\r\nCache-Control: no-store\r\n"
                                      "Connection: close\r\nContent-Length: "
                                    + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        for (qsizetype sent = 0; sent < response.size();) {
            const ssize_t n = ::write(client, response.constData() + sent, size_t(response.size() - sent));
            if (n <= 0)
                break;
            sent += n;
        }
        ::close(client);
    }

    QByteArray m_page;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_connections;
};

// Posts an event to the window every 10 ms; the window notes when each was
// posted and how long it waited.
class AnswerProbe
{
public:
    struct Sample
    {
        Clock::time_point posted;
        double waitedMs;
    };
    explicit AnswerProbe(QObject *window) : m_window(window)
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const auto posted = Clock::now();
                QMetaObject::invokeMethod(
                    m_window,
                    [this, posted] {
                        samples.push_back({posted, std::chrono::duration<double, std::milli>(Clock::now() - posted).count()});
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~AnswerProbe()
    {
        m_stop.store(true);
        m_thread.join();
    }
    // The longest wait of an event posted in [from, to).
    double longestMs(Clock::time_point from, Clock::time_point to) const
    {
        double longest = 0;
        for (const Sample &s : samples)
            if (s.posted >= from && s.posted < to)
                longest = std::max(longest, s.waitedMs);
        return longest;
    }
    // Handled on the window's thread only.
    std::vector<Sample> samples;

private:
    QObject *m_window;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int pieces = argc > 3 ? std::max(1, std::atoi(argv[3])) : 25;

    const QByteArray page = bigPage(mib, pieces);
    PageServer server(page);
    if (server.port() == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("page %.1f MiB in paragraphs of %d pieces, served on 127.0.0.1:%u\n", page.size() / 1048576.0, pieces, server.port());

    bool allWithin = true;
    for (int round = 1; round <= rounds; ++round) {
        QTemporaryDir dir;
        const QString keywords = dir.filePath(QStringLiteral("keywords.txt"));
        if (!writeFile(dir.filePath(QStringLiteral("harvelo.ini")),
                       "[config]\r\nhost=127.0.0.1:" + QByteArray::number(server.port())
                           + "\r\nspeed=1\r\nquchong=1\r\n")
            || !writeFile(keywords, Ansi::fromUnicode(u"大页\r\n"))) {
            std::fprintf(stderr, "cannot write into %s\n", qPrintable(dir.path()));
            return 1;
        }
        bool failed = false;
        Dialogs::setHook([&](const Dialogs::Request &request) {
            Dialogs::Answer answer;
            if (request.kind == Dialogs::Request::OpenFile)
                answer.files = QStringList{keywords};
            else if (request.kind == Dialogs::Request::Input)
                answer.value = QStringLiteral("0");
            else if (request.kind == Dialogs::Request::Error || request.kind == Dialogs::Request::Warning) {
                std::fprintf(stderr, "box: %s\n", qPrintable(request.text));
                failed = true;
            }
            return answer;
        });

        // The program's own environment (the web engine, the list's journal,
        // pages read as the program reads them), in a folder of its own.
        WindowEnvironment env = WindowEnvironment::system();
        env.localAddress = [] { return QByteArrayLiteral("192.168.1.20"); };
        env.exeDir = dir.path();
        env.exeFileName = QStringLiteral("harvelo.exe");
        env.userConfigDir.clear();
        auto window = std::make_unique<MainWindow>(env);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return 1;
        settle(500);
        window->importButton->click();

        auto *view = qobject_cast<QWebEngineView *>(window->browserView);
        Clock::time_point loaded{}, ticked{}, listed{}, finished{};
        // The first page of a run is read ten seconds after Search, loaded
        // or not; a page this big may take longer to load and lay out, and
        // a part of it would be read. The tick is held back until the page
        // has loaded, and comes a second after.
        QObject::connect(view, &QWebEngineView::loadFinished, window.get(), [&] {
            if (loaded != Clock::time_point{})
                return;
            loaded = Clock::now();
            window->session->pacingTimer().start(1000);
        });
        QObject::connect(window->session, &SearchSession::statusChanged, window.get(), [&](const QString &text) {
            if (text == QStringLiteral("正在搜索...") && ticked == Clock::time_point{})
                ticked = Clock::now();
        });
        QObject::connect(window->session, &SearchSession::numbersListed, window.get(), [&] { listed = Clock::now(); });
        QObject::connect(window->session, &SearchSession::runFinished, window.get(), [&] { finished = Clock::now(); });

        auto probe = std::make_unique<AnswerProbe>(window.get());
        settle(100);
        const auto started = Clock::now();
        window->searchButton->click();
        if (loaded == Clock::time_point{})
            window->session->pacingTimer().stop();
        QElapsedTimer wait;
        wait.start();
        while (finished == Clock::time_point{} && !failed && wait.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        settle(100);
        if (finished == Clock::time_point{} || failed) {
            std::fprintf(stderr, "run %d did not end within 120 s\n", round);
            return 2;
        }
        std::printf("loaded %.0f ms, ticked %.0f ms, finished %.0f ms after Search\n", msBetween(started, loaded),
                    msBetween(started, ticked), msBetween(started, finished));
        const QList<QByteArray> numbers = window->resultModel->numbers();
        if (numbers != QList<QByteArray>{kNumber}) {
            std::fprintf(stderr, "run %d listed %lld numbers, not the one at the page's end (%lld lines read, the last: %s)\n",
                         round, static_cast<long long>(numbers.size()),
                         static_cast<long long>(window->run().PageLines.size()),
                         window->run().PageLines.isEmpty() ? "" : qPrintable(Ansi::toUnicode(window->run().PageLines.last().left(80))));
            return 2;
        }
        const double loadLongest = probe->longestMs(started, loaded);
        const double readLongest = probe->longestMs(ticked, finished);
        std::printf("run %d: loaded after %.0f ms, longest wait for the window while loading %.1f ms; "
                    "read in %.0f ms (listed after %.0f ms), longest wait while reading %.1f ms\n",
                    round, msBetween(started, loaded), loadLongest, msBetween(ticked, finished),
                    msBetween(ticked, listed), readLongest);
        std::fflush(stdout);
        allWithin = allWithin && std::max(loadLongest, readLongest) <= 100.0;
        probe.reset();
        settle(50);
        window.reset();
        Dialogs::setHook({});
        settle(300);
    }
    std::printf("longest wait %s 100 ms in every run\n", allWithin ? "within" : "NOT within");
    return 0;
}
