// The cost of a number's home (NumberHome): loading the library's data, a
// million lookups of numbers spread over every prefix the scan lists (the
// first meeting of a prefix asks the library, the rest hit the cache), the
// same million again (all cached), and the library asked without the cache
// (a fresh lookup for each of 20,000 prefixes, one question each).
//
//   cmake --build build --target home_lookup_bench
//   build/bin/home_lookup_bench [lookups]
#include "search/NumberHome.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

#include <chrono>
#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QList<QByteArray> randomNumbers(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<QByteArray> numbers;
    numbers.reserve(count);
    for (int i = 0; i < count; ++i) {
        char text[12];
        std::snprintf(text, sizeof text, "1%c%09u", "345678"[random.bounded(6)], random.bounded(1000000000u));
        numbers.append(QByteArray(text, 11));
    }
    return numbers;
}
} // namespace

int main(int argc, char **argv)
{
    if (!NumberHome::available()) {
        std::puts("built without libphonenumber: nothing to measure");
        return 0;
    }
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const QList<QByteArray> numbers = randomNumbers(count, 35);

    NumberHome home;
    Clock::time_point start = Clock::now();
    home.preload();
    std::printf("loading the data: %.1f ms\n", secondsSince(start) * 1e3);

    qint64 sum = 0;
    start = Clock::now();
    for (const QByteArray &n : numbers)
        sum += home.homeId(n);
    const double first = secondsSince(start);
    std::printf("%d lookups, cache empty at the start: %.3f s, %.3f us a lookup\n", count, first, first * 1e6 / count);

    start = Clock::now();
    for (const QByteArray &n : numbers)
        sum += home.homeId(n);
    const double cached = secondsSince(start);
    std::printf("%d lookups, all cached: %.1f ms, %.1f ns a lookup\n", count, cached * 1e3, cached * 1e9 / count);

    start = Clock::now();
    for (const QByteArray &n : numbers)
        sum += home.describe(n).size();
    const double described = secondsSince(start);
    std::printf("%d descriptions (id and text), all cached: %.1f ms, %.1f ns each\n", count, described * 1e3,
                described * 1e9 / count);

    // Uncached: each of these prefixes is new to a fresh lookup.
    NumberHome fresh;
    fresh.preload();
    const int asked = std::min(count, 20000);
    start = Clock::now();
    for (int i = 0; i < asked; ++i) {
        char text[12];
        std::snprintf(text, sizeof text, "13%05d%04d", i * 5 % 100000, i % 10000);
        sum += fresh.homeId(QByteArrayView(text, 11));
    }
    const double library = secondsSince(start);
    std::printf("%d lookups of new prefixes (the library asked each time): %.2f us a lookup\n", asked,
                library * 1e6 / asked);
    std::printf("(checksum %lld)\n", sum);
    return 0;
}
