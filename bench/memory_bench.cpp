// The number memory as it grows: remembers 4,000,000 distinct numbers (or
// the count given) one admit at a time, the way a long run with repeats
// suppressed does, times every single insert, and prints the slowest ones
// with the size the memory had then. A memory that stalls while it grows
// shows it here as one insert far above the rest.
//
// On a shared machine the scheduler takes the processor away now and then
// for a time slice of several milliseconds, and whichever insert is running
// then looks slow. So the whole run is repeated, and an insert's time is
// its best over the rounds: a stall that belongs to the memory (a table
// copied or freed in one go) happens at the same insert in every round and
// stays; a time slice lands elsewhere each round and drops out. The plain
// slowest insert of each round is printed too.
//
// A memory that is slow all over rather than in one place shows in the mean
// insert at its best and in the lookups made once it is full: a million
// numbers it holds and a million it does not, each asked once, best of the
// rounds. A lookup for an absent number walks its run of taken slots to the
// first free one, so a table that is fuller than it should be (a reused
// segment not cleared, say) shows there at once.
//
//   cmake --build build --target memory_bench
//   build/bin/memory_bench [numbers] [rounds]
#include "search/NumberMemory.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char *argv[])
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Distinct numbers in random order, made before the clock starts.
    std::vector<std::uint64_t> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[std::size_t(i)] = 13000000000ull + std::uint64_t(i) * 1499ull % 6000000000ull;
    std::shuffle(values.begin(), values.end(), std::mt19937_64(20130501));
    std::vector<QByteArray> numbers;
    numbers.reserve(values.size());
    for (std::uint64_t v : values)
        numbers.push_back(QByteArray::number(static_cast<qulonglong>(v)));

    // A million (at most) of the numbers remembered, and as many it never
    // sees: the remembered ones lie in [13e9, 19e9).
    const int asked = std::min(count, 1000000);
    std::vector<QByteArray> absent;
    absent.reserve(std::size_t(asked));
    for (int i = 0; i < asked; ++i)
        absent.push_back(QByteArray::number(static_cast<qulonglong>(19000000000ull + std::uint64_t(i) * 7ull)));

    using Clock = std::chrono::steady_clock;
    std::vector<float> best(std::size_t(count), 1e30f); // microseconds
    double bestHitNs = 1e30;
    double bestMissNs = 1e30;
    for (int round = 0; round < rounds; ++round) {
        NumberMemory memory;
        float slowest = 0;
        int slowestAt = 0;
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            const auto before = Clock::now();
            const bool added = memory.admit(numbers[std::size_t(i)], true);
            const float micros = std::chrono::duration<float, std::micro>(Clock::now() - before).count();
            if (!added) {
                std::fprintf(stderr, "number %d was taken for a repeat\n", i);
                return 1;
            }
            best[std::size_t(i)] = std::min(best[std::size_t(i)], micros);
            if (micros > slowest) {
                slowest = micros;
                slowestAt = i;
            }
        }
        const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::printf("round %d: %d inserts in %.0f ms (%.0f ns each, clock reads included); "
                    "slowest insert of the round %.3f ms (memory holding %d numbers)\n",
                    round + 1, count, totalMs, totalMs * 1e6 / count, slowest / 1e3, slowestAt);

        int wrong = 0;
        const auto hitsStart = Clock::now();
        for (int i = 0; i < asked; ++i)
            wrong += memory.contains(numbers[std::size_t(i)]) ? 0 : 1;
        const auto missesStart = Clock::now();
        for (int i = 0; i < asked; ++i)
            wrong += memory.contains(absent[std::size_t(i)]) ? 1 : 0;
        const auto missesEnd = Clock::now();
        if (wrong != 0) {
            std::fprintf(stderr, "%d of %d lookups answered wrongly\n", wrong, 2 * asked);
            return 1;
        }
        bestHitNs = std::min(bestHitNs, std::chrono::duration<double, std::nano>(missesStart - hitsStart).count() / asked);
        bestMissNs = std::min(bestMissNs, std::chrono::duration<double, std::nano>(missesEnd - missesStart).count() / asked);
    }

    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        order[std::size_t(i)] = i;
    std::partial_sort(order.begin(), order.begin() + std::min(10, count), order.end(),
                      [&](int a, int b) { return best[std::size_t(a)] > best[std::size_t(b)]; });
    std::vector<float> sorted(best);
    std::sort(sorted.begin(), sorted.end());
    double bestSum = 0;
    for (float micros : best)
        bestSum += micros;
    std::printf("each insert at its best of %d rounds: median %.3f us, 99.99th percentile %.3f us, mean %.3f us\n",
                rounds, double(sorted[sorted.size() / 2]), double(sorted[sorted.size() * 9999 / 10000]),
                bestSum / count);
    std::printf("lookups once full, best of %d rounds: %.0f ns for a number held, %.0f ns for one not held\n", rounds,
                bestHitNs, bestMissNs);
    std::printf("slowest single insert: %.3f ms (memory holding %d numbers)\n",
                double(best[std::size_t(order[0])]) / 1e3, order[0]);
    std::printf("next slowest:");
    for (int k = 1; k < std::min(10, count); ++k)
        std::printf(" %.3f ms @%d", double(best[std::size_t(order[std::size_t(k)])]) / 1e3, order[std::size_t(k)]);
    std::printf("\n");
    return 0;
}
