// The merge's sort of number keys: the keys in order, each once, whatever
// bytes they share; and their order is the order of the digit strings.
#include "files/merge/NumberKey.h"
#include "files/merge/NumberSort.h"

#include <QList>
#include <QTest>

#include <algorithm>
#include <random>
#include <vector>

using Keys = QList<quint64>;

namespace {

// A line that digitKey refuses ends the whole program through qFatal, since a row built on a
// missing key would test nothing. The empty line has to be accepted: keysSortAsTheirDigits passes
// one.
quint64 keyOf(const QByteArray &digits)
{
    quint64 key = 0;
    if (!Merging::digitKey(digits.constData(), digits.size(), key))
        qFatal("not a number line: %s", digits.constData());
    return key;
}

// Mobile numbers drawn from a small range, so most come more than once.
Keys mobileKeys(int count, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    Keys keys;
    // Each possible value is drawn about twice on average: 50,000 keys come from 25,001 numbers.
    // The + 1 keeps the divisor above 0 when count is 0 or 1.
    for (int i = 0; i < count; ++i)
        keys.append(keyOf("13" + QByteArray::number(900000000 + rng() % quint32(count / 2 + 1))));
    return keys;
}

} // namespace

class TestNumberSort : public QObject
{
    Q_OBJECT

private slots:
    void sortsAndDropsRepeats_data();
    void sortsAndDropsRepeats();
    void keysSortAsTheirDigits();
};

void TestNumberSort::sortsAndDropsRepeats_data()
{
    QTest::addColumn<Keys>("keys");

    QTest::newRow("nothing") << Keys{};
    QTest::newRow("one key") << Keys{keyOf("13900000001")};
    QTest::newRow("the same key many times") << Keys(1000, keyOf("13900000001"));
    Keys lowByte;
    for (quint64 i = 0; i < 300; ++i)
        lowByte.append(0xABCDEF0123456700ull | ((i * 97) & 255));
    QTest::newRow("keys that differ in their lowest byte only") << lowByte;
    Keys topByte;
    for (quint64 i = 0; i < 300; ++i)
        topByte.append(((i * 31) & 255) << 56);
    topByte << 0 << ~quint64(0) << 0 << ~quint64(0);
    QTest::newRow("keys that differ in their top byte only, and the extremes") << topByte;
    QTest::newRow("63 mobile numbers") << mobileKeys(63, 1);
    QTest::newRow("64 mobile numbers") << mobileKeys(64, 2);
    QTest::newRow("65 mobile numbers") << mobileKeys(65, 3);
    QTest::newRow("50,000 mobile numbers with repeats") << mobileKeys(50000, 4);
    // Their last three digits are in the two lowest bytes.
    Keys sixteen;
    for (int i = 0; i < 100; ++i)
        sixteen.append(keyOf("1380013800000" + QByteArray::number(100 + (i * 37 + 11) % 900)));
    QTest::newRow("100 numbers of 16 digits that differ in their last three") << sixteen;
    Keys pairs;
    for (quint64 b = 1; b <= 40; ++b)
        pairs << (b << 56 | 7) << (b << 56 | 3);
    QTest::newRow("two keys alone in each first byte's bucket") << pairs;
    Keys mixed = mobileKeys(3000, 5);
    std::mt19937_64 rng(6);
    const auto wide64 = [&rng] { return quint64(rng()); };
    for (int i = 0; i < 3000; ++i)
        mixed.append(rng());
    QTest::newRow("mobile numbers among any 64-bit keys") << mixed;

    // Many keys take a first pass by their top 16 bits, then each part is
    // sorted through a copy, or in place when it is too big to copy.
    std::mt19937 wide(7);
    Keys whole;
    for (int i = 0; i < 300000; ++i)
        whole.append(keyOf("1" + QByteArray::number(3 + wide() % 6) + QByteArray::number(100000000 + wide() % 800000000)));
    QTest::newRow("300,000 mobile numbers over the whole range") << whole;
    QTest::newRow("300,000 mobile numbers that share their first four digits") << mobileKeys(300000, 8);
    Keys parts;
    for (quint64 i = 0; i < 65536; ++i)
        parts.append(0x2400000000000000ull | (i * 2654435761u % 65536) << 20); // a part just small enough to copy
    for (quint64 i = 0; i < 65537; ++i)
        parts.append(0x2500000000000000ull | (i * 2654435761u % 70001) << 20); // one key too many
    while (parts.size() < 65536 + 65537 + 140000) {
        const quint64 key = wide64();
        if (key >> 48 != 0x2400 && key >> 48 != 0x2500)
            parts.append(key);
    }
    QTest::newRow("parts at the size of the copy, among any keys") << parts;
}

void TestNumberSort::sortsAndDropsRepeats()
{
    QFETCH(Keys, keys);
    std::vector<quint64> sorted(keys.begin(), keys.end());
    Merging::sortDistinctKeys(sorted);

    // std::unique removes only equal neighbours, so the yardstick must be sorted before it.
    std::vector<quint64> expected(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    QCOMPARE(sorted, expected);
}

// Shorter lines before the longer ones they begin, as bytes compare.
void TestNumberSort::keysSortAsTheirDigits()
{
    // Here "10" comes before "2", and "0", "00" and "01" stay three different lines, so a key made
    // from the numeric value alone would fail. The second "1" is the one repeat: 12 lines remain
    // of 13.
    const QList<QByteArray> lines{"2", "10", "1", "0", "100", "13900000001", "1390000000", "9999999999999999",
                                  "01", "139000000010", "1", "", "00"};
    std::vector<quint64> keys;
    for (const QByteArray &line : lines)
        keys.push_back(keyOf(line));
    Merging::sortDistinctKeys(keys);

    QList<QByteArray> expected = lines;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    QList<QByteArray> actual;
    for (const quint64 key : keys) {
        char digits[Merging::MaxKeyDigits];
        // keyDigits runs before the constructor does, so digits is filled by the time it is
        // copied. Its result is the length; nothing here relies on a closing NUL.
        actual.append(QByteArray(digits, Merging::keyDigits(key, digits)));
    }
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(TestNumberSort)
#include "tst_numbersort.moc"
