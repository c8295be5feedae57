#include "search/ExcludedNumbers.h"

#include <algorithm>

namespace {
constexpr std::uint64_t Base = 10000000000ull; // the lowest 11-digit number beginning with "1"

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

QByteArrayView ExcludedNumbers::numberInLine(QByteArrayView line)
{
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size) {
        if (!isDigit(line[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && isDigit(line[end]))
            ++end;
        if (end - i == 11 && line[i] == '1')
            return line.sliced(i, 11);
        i = end;
    }
    return {};
}

bool ExcludedNumbers::split(QByteArrayView number, int &bucket, std::uint32_t &value)
{
    if (number.size() != 11 || number[0] != '1')
        return false;
    std::uint64_t v = 0;
    for (const char c : number) {
        if (!isDigit(c))
            return false;
        v = v * 10 + std::uint64_t(c - '0');
    }
    v -= Base;
    bucket = int(v >> 32);
    value = std::uint32_t(v);
    return true;
}

bool ExcludedNumbers::add(QByteArrayView number)
{
    int bucket = 0;
    std::uint32_t value = 0;
    if (!split(number, bucket, value))
        return false;
    m_buckets[bucket].push_back(value);
    return true;
}

qsizetype ExcludedNumbers::addLines(QByteArrayView text)
{
    qsizetype found = 0;
    const char *data = text.data();
    const qsizetype size = text.size();
    qsizetype from = 0;
    while (from < size) {
        qsizetype end = from;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        if (add(numberInLine(QByteArrayView(data + from, end - from))))
            ++found;
        from = end + 1;
        if (end < size && data[end] == '\r' && from < size && data[from] == '\n')
            ++from;
    }
    return found;
}

void ExcludedNumbers::reserve(qsizetype more)
{
    for (std::vector<std::uint32_t> &bucket : m_buckets)
        bucket.reserve(bucket.size() + std::size_t(std::max<qsizetype>(more, 0)));
}

void ExcludedNumbers::seal()
{
    // Not shrunk: the room reserved and never written costs no memory, and
    // a copy would, for its moment, cost the numbers twice.
    for (std::vector<std::uint32_t> &bucket : m_buckets) {
        std::sort(bucket.begin(), bucket.end());
        bucket.erase(std::unique(bucket.begin(), bucket.end()), bucket.end());
    }
}

bool ExcludedNumbers::contains(QByteArrayView number) const
{
    int bucket = 0;
    std::uint32_t value = 0;
    if (!split(number, bucket, value))
        return false;
    const std::vector<std::uint32_t> &values = m_buckets[bucket];
    return std::binary_search(values.begin(), values.end(), value);
}

qsizetype ExcludedNumbers::size() const
{
    qsizetype total = 0;
    for (const std::vector<std::uint32_t> &bucket : m_buckets)
        total += qsizetype(bucket.size());
    return total;
}

std::size_t ExcludedNumbers::memoryBytes() const
{
    std::size_t total = 0;
    for (const std::vector<std::uint32_t> &bucket : m_buckets)
        total += bucket.size() * sizeof(std::uint32_t);
    return total;
}
