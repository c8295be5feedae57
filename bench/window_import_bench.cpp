// The Import command in the real main window on a big keyword list: how long
// the window took to answer while the list was read, and what the list costs
// the window's memory.
//
// A thread of its own posts an event to the window every 2 ms and the window
// notes how long each took to be handled: the longest of those during the
// import is the longest the window left a click, a repaint or a timer
// waiting. The resident memory (VmRSS) is taken before and after each import,
// with the window up and idle; the first import fills an empty list, the
// next ones replace it.
//
// Reproduce (on a display; scripts/with-display.sh makes a virtual one):
//   cmake --build build --target window_import_bench
//   scripts/with-display.sh build/bin/window_import_bench [lines] [rounds]
// Default: 1,000,000 lines of about 20 bytes (GBK keywords), 3 imports.
#include "app/MainWindow.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "support/ScriptedBrowser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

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
        // "城市 行业 123456" CR LF: about 20 bytes a line, as import_bench writes them.
        block += cities[i % 4] + ' ' + trades[(i / 4) % 4] + ' ' + QByteArray::number(100000 + i % 900000) + "\r\n";
        if (block.size() > (1 << 16)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    return f.error() == QFileDevice::NoError;
}

// Posts an event to the window every 2 ms and keeps the longest time one
// waited to be handled while `measuring` is set.
class AnswerProbe
{
public:
    explicit AnswerProbe(QObject *window) : m_window(window)
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const auto posted = std::chrono::steady_clock::now();
                QMetaObject::invokeMethod(
                    m_window,
                    [this, posted] {
                        const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
                                                std::chrono::steady_clock::now() - posted)
                                                .count();
                        if (m_measuring.load() && waited > m_longestUs.load())
                            m_longestUs.store(waited);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~AnswerProbe()
    {
        m_stop.store(true);
        m_thread.join();
    }
    void start()
    {
        m_longestUs.store(0);
        m_measuring.store(true);
    }
    double stopMs()
    {
        m_measuring.store(false);
        return m_longestUs.load() / 1000.0;
    }

private:
    QObject *m_window;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_measuring{false};
    std::atomic<long long> m_longestUs{0};
    std::thread m_thread;
};

// Lets the window handle everything due, for `ms` milliseconds.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keywords.txt"));
    if (!writeKeywordFile(path, lines)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const qint64 fileSize = QFileInfo(path).size();
    std::printf("file %.1f MiB, %ld lines, %.1f bytes a line\n", fileSize / 1048576.0, lines,
                double(fileSize) / double(lines));

    Dialogs::setHook([&path](const Dialogs::Request &request) {
        Dialogs::Answer answer;
        if (request.kind == Dialogs::Request::OpenFile)
            answer.files = QStringList{path};
        else if (request.kind == Dialogs::Request::Error)
            std::fprintf(stderr, "error: %s\n", qPrintable(request.text));
        return answer;
    });
    ScriptedBrowser *browser = nullptr;
    MainWindow window(scriptedEnvironment(browser, dir.path()));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    settle(300);

    AnswerProbe probe(&window);
    bool worstOk = true;
    for (int round = 1; round <= rounds; ++round) {
        const long before = statusKiB("VmRSS");
        probe.start();
        settle(50);
        QElapsedTimer clock;
        clock.start();
        window.importButton->click();
        const double importMs = clock.nsecsElapsed() / 1e6;
        settle(50);
        const double longest = probe.stopMs();
        settle(200);
        const long after = statusKiB("VmRSS");
        const double grownBytes = (after - before) * 1024.0;
        std::printf("import %d: %.1f ms; longest wait for the window %.1f ms; memory %+.1f MiB = %.2f x the file, "
                    "%.1f bytes a line, file + %.1f bytes a line\n",
                    round, importMs, longest, grownBytes / 1048576.0, grownBytes / double(fileSize),
                    grownBytes / double(lines), (grownBytes - double(fileSize)) / double(lines));
        if (window.run().KeywordList.size() != lines) {
            std::fprintf(stderr, "the list has %lld lines\n", static_cast<long long>(window.run().KeywordList.size()));
            return 2;
        }
        worstOk = worstOk && longest <= 100.0;
    }
    std::printf("longest wait %s 100 ms in every import\n", worstOk ? "within" : "NOT within");
    return 0;
}
