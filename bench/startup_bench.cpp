// Start-up to a mapped window: Harvelo against a bare Qt WebEngine window
// (startup_bare), in interleaved pairs.
//
//   scripts/with-display.sh -s "-screen 0 1280x1024x24" build/bin/startup_bench [pairs [harvelo [bare]]]
//
// (by default 11 pairs of the programs built beside it)
//
// Each start is timed from just before the fork to the moment the X server
// reports the program's top-level window mapped (a MapNotify on the root
// window for a window whose _NET_WM_PID is the child's), then the program
// and its browser processes are killed and gone before the next start. Run
// it on a display without a window manager: one would map its frame, not
// the program's window, on the root. Each Harvelo start runs a fresh copy
// in a folder of its own, so no settings file, journal or running copy of
// an earlier start is met. The two programs take turns first in a pair so
// that a drift of the machine's load falls on both alike. Prints each pair,
// then the median of the pairs' ratios with the lowest and highest, and the
// median times.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Display
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t pidAtom = 0;
};

std::optional<Display> openDisplay()
{
    Display d;
    int screenNumber = 0;
    d.connection = xcb_connect(nullptr, &screenNumber);
    if (!d.connection || xcb_connection_has_error(d.connection))
        return std::nullopt;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(d.connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    d.root = it.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(d.connection, d.root, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(d.connection, xcb_intern_atom(d.connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return std::nullopt;
    d.pidAtom = atom->atom;
    free(atom);
    xcb_flush(d.connection);
    return d;
}

pid_t windowPid(const Display &d, xcb_window_t window)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        d.connection, xcb_get_property(d.connection, 0, window, d.pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = pid_t(*static_cast<uint32_t *>(xcb_get_property_value(reply)));
    free(reply);
    return pid;
}

// Whether any process still belongs to the process group.
bool groupAlive(pid_t group)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid pgrp ...; comm may hold blanks and parentheses.
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group)
            return true;
    }
    return false;
}

// Milliseconds from the fork to the mapped window, or a negative number.
double timeStart(const Display &d, const QString &program, const QString &folder)
{
    // Events of an earlier start are not this one's.
    while (xcb_generic_event_t *stale = xcb_poll_for_event(d.connection))
        free(stale);
    const QByteArray path = QFile::encodeName(program);
    const QByteArray dir = QFile::encodeName(folder);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        // The programs' chatter (the engine's, Qt's) would hide the figures.
        if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        if (chdir(dir.constData()) != 0)
            _exit(126);
        execl(path.constData(), path.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    if (child < 0)
        return -1;
    setpgid(child, child);
    double ms = -1;
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    pollfd fd{xcb_get_file_descriptor(d.connection), POLLIN, 0};
    while (ms < 0 && Clock::now() < deadline) {
        xcb_generic_event_t *event = xcb_poll_for_event(d.connection);
        if (!event) {
            if (xcb_connection_has_error(d.connection))
                break;
            poll(&fd, 1, 100);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const Clock::time_point at = Clock::now();
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (map->event == d.root && !map->override_redirect && windowPid(d, map->window) == child)
                ms = std::chrono::duration<double, std::milli>(at - start).count();
        }
        free(event);
    }
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
    for (int i = 0; i < 100 && groupAlive(child); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    const QString harvelo = argc > 2 ? QFile::decodeName(argv[2]) : QStringLiteral(HARVELO_BIN_DIR "/harvelo");
    const QString bare = argc > 3 ? QFile::decodeName(argv[3]) : QStringLiteral(HARVELO_BIN_DIR "/startup_bare");
    if (::geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::optional<Display> display = openDisplay();
    if (!display) {
        std::fputs("startup_bench: no X display (run it under scripts/with-display.sh)\n", stderr);
        return 2;
    }

    // One start of Harvelo; `folder` gets a copy of its own.
    const auto startHarvelo = [&] {
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("harvelo"));
        if (!QFile::copy(harvelo, copy))
            return -1.0;
        return timeStart(*display, copy, folder.path());
    };
    const auto startBare = [&] {
        QTemporaryDir folder;
        return timeStart(*display, bare, folder.path());
    };
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };

    // The files into the page cache, and the font cache warm, for both.
    startBare();
    settle();
    startHarvelo();
    settle();

    std::vector<double> ratios, bareTimes, harveloTimes;
    std::printf("pair  bare ms  harvelo ms  ratio\n");
    for (int pair = 0; pair < pairs; ++pair) {
        double b, h;
        if (pair % 2 == 0) {
            b = startBare();
            settle();
            h = startHarvelo();
        } else {
            h = startHarvelo();
            settle();
            b = startBare();
        }
        settle();
        if (b <= 0 || h <= 0) {
            std::fprintf(stderr, "startup_bench: pair %d: a window did not appear (bare %.0f, harvelo %.0f)\n", pair + 1,
                         b, h);
            return 1;
        }
        bareTimes.push_back(b);
        harveloTimes.push_back(h);
        ratios.push_back(h / b);
        std::printf("%4d  %7.1f  %10.1f  %5.2f\n", pair + 1, b, h, h / b);
        std::fflush(stdout);
    }
    std::printf("start-up to a mapped window, Harvelo over bare WebEngine: %.2f [%.2f..%.2f] (median of %d pairs)\n",
                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), pairs);
    std::printf("median ms: bare %.1f, harvelo %.1f\n", median(bareTimes), median(harveloTimes));
    return 0;
}
