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
//
//   scripts/with-display.sh -s "-screen 0 1280x1024x24" build/bin/startup_bench journal [rows [pairs [harvelo]]]
//
// (by default 1,000,000 rows, 5 pairs) starts Harvelo in pairs: once in an
// empty folder and once beside a journal of `rows` numbers, ten a page with
// their sources, as a crash leaves it. Each start is timed to the mapped
// window, then watched until the program's memory has settled: the window is
// asked a _NET_WM_PING every 10 ms (its answer comes from the window's
// thread, so the longest wait is the longest the window did not answer),
// and the resident memory of the program's processes is summed. Prints the
// map time of the start with the journal over the empty one, the memory the
// restored rows add a row, and the longest unanswered ping of each.
//
// Every start has the 归属地 module beside its copy of the program.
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
#include <functional>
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
    xcb_atom_t protocolsAtom = 0;
    xcb_atom_t pingAtom = 0;
};

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t id = atom ? atom->atom : 0;
    free(atom);
    return id;
}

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
    // Structure notices too: a window answers a ping with one sent to the root.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(d.connection, d.root, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(d.connection, xcb_intern_atom(d.connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return std::nullopt;
    d.pidAtom = atom->atom;
    free(atom);
    d.protocolsAtom = internAtom(d.connection, "WM_PROTOCOLS");
    d.pingAtom = internAtom(d.connection, "_NET_WM_PING");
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

// The resident memory of every process of the group, KiB.
long groupResidentKiB(pid_t group)
{
    long total = 0;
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
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() <= 2 || fields[2].toInt() != group)
            continue;
        QFile status(proc.filePath(entry + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &row : status.readAll().split('\n'))
            if (row.startsWith("VmRSS:"))
                total += row.mid(6).trimmed().split(' ').first().toLong();
    }
    return total;
}

struct Watched
{
    double mapMs = -1;
    long residentKiB = 0;    // settled
    double longestWaitMs = 0; // the longest a ping waited for its answer
};

// A start timed to its mapped window, then watched until its memory settles.
Watched watchStart(const Display &d, const QString &program, const QString &folder)
{
    Watched w;
    while (xcb_generic_event_t *stale = xcb_poll_for_event(d.connection))
        free(stale);
    const QByteArray path = QFile::encodeName(program);
    const QByteArray dir = QFile::encodeName(folder);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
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
        return w;
    setpgid(child, child);
    xcb_window_t window = 0;
    const Clock::time_point deadline = start + std::chrono::seconds(120);
    pollfd fd{xcb_get_file_descriptor(d.connection), POLLIN, 0};
    // Pings: the time each was sent, by its number.
    std::vector<Clock::time_point> sent;
    std::vector<bool> answered;
    Clock::time_point nextPing, nextSample, mappedAt;
    long lastResident = -1;
    Clock::time_point steadySince;
    while (Clock::now() < deadline) {
        xcb_generic_event_t *event = xcb_poll_for_event(d.connection);
        const Clock::time_point now = Clock::now();
        if (event) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && !window) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (map->event == d.root && !map->override_redirect && windowPid(d, map->window) == child) {
                    window = map->window;
                    mappedAt = now;
                    w.mapMs = std::chrono::duration<double, std::milli>(now - start).count();
                    nextPing = nextSample = steadySince = now;
                }
            } else if (type == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                const uint32_t id = message->data.data32[1];
                if (message->window == d.root && message->data.data32[0] == d.pingAtom && id < sent.size()
                    && !answered[id]) {
                    answered[id] = true;
                    w.longestWaitMs =
                        std::max(w.longestWaitMs, std::chrono::duration<double, std::milli>(now - sent[id]).count());
                }
            }
            free(event);
            continue;
        }
        if (xcb_connection_has_error(d.connection))
            break;
        if (window && now >= nextPing) {
            xcb_client_message_event_t ping{};
            ping.response_type = XCB_CLIENT_MESSAGE;
            ping.format = 32;
            ping.window = window;
            ping.type = d.protocolsAtom;
            ping.data.data32[0] = d.pingAtom;
            ping.data.data32[1] = uint32_t(sent.size());
            ping.data.data32[2] = window;
            xcb_send_event(d.connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ping));
            xcb_flush(d.connection);
            sent.push_back(now);
            answered.push_back(false);
            nextPing = now + std::chrono::milliseconds(10);
        }
        if (window && now >= nextSample) {
            nextSample = now + std::chrono::milliseconds(250);
            const long resident = groupResidentKiB(child);
            if (lastResident < 0 || std::abs(resident - lastResident) > std::max(1024L, lastResident / 200))
                steadySince = now;
            lastResident = resident;
            // Settled: no change of note for two seconds, at least four after the map.
            if (now - mappedAt > std::chrono::seconds(4) && now - steadySince > std::chrono::seconds(2)) {
                w.residentKiB = resident;
                break;
            }
        }
        poll(&fd, 1, 2);
    }
    // A ping still waiting has waited until now.
    const Clock::time_point end = Clock::now();
    for (std::size_t i = 0; i < sent.size(); ++i)
        if (!answered[i])
            w.longestWaitMs = std::max(w.longestWaitMs, std::chrono::duration<double, std::milli>(end - sent[i]).count());
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
    for (int i = 0; i < 100 && groupAlive(child); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return w;
}

// A journal of `rows` numbers, ten a page with their sources, as a run writes it.
bool writeJournal(const QString &path, long rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    uint64_t state = 0x9e3779b97f4a7c15ull;
    const char *prefixes[] = {"13", "15", "18", "17", "19", "14"};
    for (long row = 0; row < rows; ++row) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        char number[12];
        std::snprintf(number, sizeof number, "%s%09llu", prefixes[(state >> 60) % 6],
                      (unsigned long long)((state >> 20) % 1000000000ull));
        out.append(number, 11);
        if (row % 10 == 0) {
            const long page = (row / 10) % 76 + 1;
            const long keyword = row / 760;
            // The keyword "广州 服装 批发 N" in GBK, and the program's own address for it.
            out.append("\t\xb9\xe3\xd6\xdd \xb7\xfe\xd7\xb0 \xc5\xfa\xb7\xa2 " + QByteArray::number(qlonglong(keyword)) + "\t"
                       + QByteArray::number(qlonglong(page))
                       + "\thttp://www.baidu.com/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=%B9%E3%D6%DD+%B7%FE%D7%B0+%C5%FA%B7%A2+"
                       + QByteArray::number(qlonglong(keyword)) + "&pn=" + QByteArray::number(qlonglong((page - 1) * 10))
                       + "&cl=3\t2027-01-04 10:00:00");
        } else {
            out.append("\t=", 2);
        }
        out.append("\r\n", 2);
        if (out.size() > (1 << 20)) {
            if (file.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    return file.write(out) == out.size();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int compareJournalStarts(const Display &display, const std::function<QString(const QTemporaryDir &)> &copyHarvelo,
                         long rows, int pairs)
{
    const auto start = [&](bool withJournal) {
        QTemporaryDir folder;
        const QString copy = copyHarvelo(folder);
        if (copy.isEmpty() || (withJournal && !writeJournal(folder.filePath(QStringLiteral("harvelo-journal.txt")), rows)))
            return Watched{};
        return watchStart(display, copy, folder.path());
    };
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };
    start(false);
    settle();
    std::vector<double> mapRatios, bytesPerRow, emptyWaits, journalWaits;
    std::printf("pair  empty: map ms  KiB  longest wait ms | journal of %ld: map ms  KiB  longest wait ms | map ratio  B/row\n",
                rows);
    for (int pair = 0; pair < pairs; ++pair) {
        Watched empty, journal;
        if (pair % 2 == 0) {
            empty = start(false);
            settle();
            journal = start(true);
        } else {
            journal = start(true);
            settle();
            empty = start(false);
        }
        settle();
        if (empty.mapMs <= 0 || journal.mapMs <= 0 || !empty.residentKiB || !journal.residentKiB) {
            std::fprintf(stderr, "startup_bench: pair %d: a window did not appear or did not settle\n", pair + 1);
            return 1;
        }
        const double ratio = journal.mapMs / empty.mapMs;
        const double perRow = double(journal.residentKiB - empty.residentKiB) * 1024.0 / double(rows);
        mapRatios.push_back(ratio);
        bytesPerRow.push_back(perRow);
        emptyWaits.push_back(empty.longestWaitMs);
        journalWaits.push_back(journal.longestWaitMs);
        std::printf("%4d  %8.1f  %8ld  %8.1f | %8.1f  %8ld  %8.1f | %5.2f  %6.1f\n", pair + 1, empty.mapMs,
                    empty.residentKiB, empty.longestWaitMs, journal.mapMs, journal.residentKiB, journal.longestWaitMs,
                    ratio, perRow);
        std::fflush(stdout);
    }
    std::printf("window mapped with the journal over the empty start: %.2f [%.2f..%.2f] (median of %d pairs)\n",
                median(mapRatios), *std::min_element(mapRatios.begin(), mapRatios.end()),
                *std::max_element(mapRatios.begin(), mapRatios.end()), pairs);
    std::printf("memory a restored row, resident over the empty start: %.1f B [%.1f..%.1f]\n", median(bytesPerRow),
                *std::min_element(bytesPerRow.begin(), bytesPerRow.end()),
                *std::max_element(bytesPerRow.begin(), bytesPerRow.end()));
    std::printf("longest unanswered ping, ms: empty %.1f, journal %.1f (medians)\n", median(emptyWaits),
                median(journalWaits));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool journalMode = argc > 1 && std::strcmp(argv[1], "journal") == 0;
    const long journalRows = journalMode && argc > 2 ? std::max(1L, atol(argv[2])) : 1000000L;
    const int pairs = journalMode ? (argc > 3 ? std::max(1, atoi(argv[3])) : 5) : argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    const int harveloArg = journalMode ? 4 : 2;
    const QString harvelo = argc > harveloArg ? QFile::decodeName(argv[harveloArg]) : QStringLiteral(HARVELO_BIN_DIR "/harvelo");
    const QString bare = !journalMode && argc > 3 ? QFile::decodeName(argv[3]) : QStringLiteral(HARVELO_BIN_DIR "/startup_bare");
    if (::geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::optional<Display> display = openDisplay();
    if (!display) {
        std::fputs("startup_bench: no X display (run it under scripts/with-display.sh)\n", stderr);
        return 2;
    }

    // A copy of Harvelo in `folder`, its 归属地 module beside it.
    const auto copyHarvelo = [&](const QTemporaryDir &folder) {
        const QString copy = folder.filePath(QStringLiteral("harvelo"));
        if (!QFile::copy(harvelo, copy))
            return QString();
#ifdef HARVELO_GEOCODER_MODULE
        if (!QFile::copy(QStringLiteral(HARVELO_GEOCODER_MODULE), folder.filePath(QStringLiteral("harvelo_geocoder.so"))))
            return QString();
#endif
        return copy;
    };
    if (journalMode)
        return compareJournalStarts(*display, copyHarvelo, journalRows, pairs);
    // One start of Harvelo; `folder` gets a copy of its own.
    const auto startHarvelo = [&] {
        QTemporaryDir folder;
        const QString copy = copyHarvelo(folder);
        if (copy.isEmpty())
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
