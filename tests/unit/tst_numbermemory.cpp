// The remembered numbers: order and contents kept, membership exact.
#include "search/NumberMemory.h"

#include <QSet>
#include <QTest>

using Lines = QList<QByteArray>;

class TestNumberMemory : public QObject
{
    Q_OBJECT

private slots:
    void startsEmpty();
    void keepsOrderAndContents_data();
    void keepsOrderAndContents();
    void membershipIsExact();
    void admitTestsThenRemembers();
    void manyNumbersKeepOrderAndMembership_data();
    void manyNumbersKeepOrderAndMembership();
    void answersHoldWhileTheIndexGrows_data();
    void answersHoldWhileTheIndexGrows();
    void copyTakenWhileGrowingIsIndependent();
    void admitKeepsEveryNumberThroughGrowth();
    void numberSetIsExact_data();
    void numberSetIsExact();
};

void TestNumberMemory::startsEmpty()
{
    NumberMemory memory;
    QVERIFY(memory.isEmpty());
    QCOMPARE(memory.size(), 0);
    QVERIFY(!memory.contains("13900000001"));
    QVERIFY(memory.toList().isEmpty());
}

void TestNumberMemory::keepsOrderAndContents_data()
{
    QTest::addColumn<Lines>("numbers");

    QTest::newRow("numbers in the order given") << Lines{"18600000003", "13900000001", "15800000002"};
    QTest::newRow("leading zeros kept") << Lines{"00000000000", "01234567890", "00000000001"};
    QTest::newRow("entries that are not 11 digits")
        << Lines{"13900000001", "1390000000", "139000000012", "1390000000x", QByteArray(), "abc", "13900000002"};
    QTest::newRow("a repeat appended twice stays twice") << Lines{"13900000001", "15800000002", "13900000001"};
}

void TestNumberMemory::keepsOrderAndContents()
{
    QFETCH(Lines, numbers);

    NumberMemory memory;
    for (const QByteArray &number : numbers)
        memory.append(number);

    QCOMPARE(memory.size(), numbers.size());
    QCOMPARE(memory.toList(), numbers);
    for (const QByteArray &number : numbers)
        QVERIFY2(memory.contains(number), number.constData());
}

void TestNumberMemory::membershipIsExact()
{
    NumberMemory memory;
    memory.append("13900000001");
    memory.append("00000000000");
    memory.append("abcdefghijk");

    QVERIFY(memory.contains("13900000001"));
    QVERIFY(memory.contains("00000000000"));
    QVERIFY(memory.contains("abcdefghijk"));
    QVERIFY(!memory.contains("13900000002"));
    QVERIFY(!memory.contains("1390000000"));      // a prefix of a remembered number
    QVERIFY(!memory.contains("139000000010"));    // a remembered number with one more digit
    QVERIFY(!memory.contains("0"));               // same value, other bytes
    QVERIFY(!memory.contains(""));
    QVERIFY(!memory.contains("abcdefghijK"));
    // The bytes just past '0' and '9' are no digits, whatever value they would add.
    memory.append("00000000010");
    memory.append("12345678899");
    QVERIFY(!memory.contains("0000000000:"));
    QVERIFY(!memory.contains("1234567890/"));
    // The same among the first eight, which are read as one word.
    memory.append("13800140000");
    QVERIFY(!memory.contains("1380013:000"));
}

void TestNumberMemory::admitTestsThenRemembers()
{
    NumberMemory memory;
    QVERIFY(memory.admit("13900000001", false)); // new, not kept
    QVERIFY(memory.isEmpty());
    QVERIFY(memory.admit("13900000001", true));  // new, kept
    QVERIFY(!memory.isEmpty());
    QVERIFY(!memory.admit("13900000001", true)); // known
    QVERIFY(!memory.admit("13900000001", false)); // known whatever the flag
    QVERIFY(memory.admit("15800000002", false)); // new, not kept, also when others are
    QVERIFY(memory.admit("15800000002", false));
    QVERIFY(memory.admit("abc", true));
    QVERIFY(!memory.admit("abc", false));
    QCOMPARE(memory.toList(), (Lines{"13900000001", "abc"}));

    // By rows, without remembering: the known ones are still known.
    const QByteArrayView row[] = {"15800000002", "13900000001", "abc"};
    bool admitted[3];
    memory.admitAll(row, 3, false, admitted);
    QCOMPARE((QList<bool>{admitted[0], admitted[1], admitted[2]}), (QList<bool>{true, false, false}));
}

namespace {

// A fixed pseudo-random sequence (xorshift), so a failure repeats.
struct Random
{
    quint64 state = 0x9E3779B97F4A7C15ull;
    quint64 next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

QByteArray mobile(quint64 value) // 11 digits starting with 1
{
    return "1" + QByteArray::number(value % 10000000000ull).rightJustified(10, '0');
}

} // namespace

void TestNumberMemory::manyNumbersKeepOrderAndMembership_data()
{
    QTest::addColumn<Lines>("numbers");   // appended in this order, no repeats
    QTest::addColumn<Lines>("strangers"); // never appended

    // Enough numbers to grow the index many times over.
    constexpr int Count = 200000;
    Lines scattered, fresh158;
    scattered.reserve(Count);
    fresh158.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        // A scattered, duplicate-free sequence: 7919 is prime, so i -> i*7919 mod 10^8 is one-to-one.
        const qint64 tail = (qint64(i) * 7919) % 100000000;
        scattered.append("139" + QByteArray::number(tail).rightJustified(8, '0'));
        fresh158.append("158" + QByteArray::number(i).rightJustified(8, '0'));
    }
    QTest::newRow("scattered sequence") << scattered << fresh158;

    // Random values land on the same slots far more often than a sequence
    // does, so they also prove the collision path through every growth.
    Random random;
    QSet<QByteArray> seen;
    Lines numbers, strangers;
    while (numbers.size() < 50000) {
        const QByteArray n = mobile(random.next());
        if (!seen.contains(n)) {
            seen.insert(n);
            numbers.append(n);
        }
    }
    while (strangers.size() < 50000) {
        const QByteArray n = mobile(random.next());
        if (!seen.contains(n))
            strangers.append(n);
    }
    QTest::newRow("pseudo-random numbers") << numbers << strangers;

    // Entries that are not 11 digits are kept apart; a stranger among them
    // must be told apart by its bytes, not by landing on a used slot.
    Lines others, otherStrangers;
    for (int i = 0; i < 5000; ++i) {
        others.append("k" + QByteArray::number(i));
        others.append("1" + QByteArray::number(i).rightJustified(9, '0')); // 10 digits
        otherStrangers.append("q" + QByteArray::number(i));
        otherStrangers.append("k" + QByteArray::number(i) + "x");
    }
    QTest::newRow("thousands that are not 11 digits") << others << otherStrangers;

    // Numbers that all want the first slots of the table: one long run of
    // taken slots across segment bounds, then numbers spread over the rest.
    // (The slot is taken from the top bits of the value times the
    // Fibonacci constant; four of them zero keep it in the first 1/16.)
    Lines crowded, crowdStrangers;
    for (quint64 value = 13000000000ull; crowded.size() < 40000 || crowdStrangers.size() < 1000; ++value) {
        const bool first = (value * 0x9E3779B97F4A7C15ull) >> 60 == 0;
        const QByteArray n = QByteArray::number(value);
        if (first && crowded.size() < 20000)
            crowded.append(n);
        else if (first)
            crowdStrangers.append(n);
        else if (crowded.size() >= 20000 && crowded.size() < 40000)
            crowded.append(n);
    }
    QTest::newRow("20,000 in the first segment, then 20,000 others") << crowded << crowdStrangers;
}

void TestNumberMemory::manyNumbersKeepOrderAndMembership()
{
    QFETCH(Lines, numbers);
    QFETCH(Lines, strangers);

    NumberMemory memory;
    for (const QByteArray &number : numbers)
        memory.append(number);
    QCOMPARE(memory.size(), numbers.size());
    QCOMPARE(memory.toList(), numbers);

    Lines missing;
    for (const QByteArray &number : numbers)
        if (!memory.contains(number) || memory.admit(number, false))
            missing.append(number);
    QCOMPARE(missing, Lines());

    Lines found;
    for (const QByteArray &stranger : strangers)
        if (memory.contains(stranger) || !memory.admit(stranger, false))
            found.append(stranger);
    QCOMPARE(found, Lines());
}

// The same through admit(), which grows the index as it remembers.
void TestNumberMemory::admitKeepsEveryNumberThroughGrowth()
{
    Random random;
    NumberMemory memory;
    Lines admitted;
    for (int i = 0; i < 50000; ++i) {
        const QByteArray n = mobile(random.next() % 1000000); // many repeats
        if (memory.admit(n, true))
            admitted.append(n);
    }
    QCOMPARE(memory.toList(), admitted);
    QSet<QByteArray> unique(admitted.cbegin(), admitted.cend());
    QCOMPARE(qsizetype(unique.size()), admitted.size());
    Lines lost;
    for (const QByteArray &n : admitted)
        if (!memory.contains(n))
            lost.append(n);
    QCOMPARE(lost, Lines());
}

void TestNumberMemory::answersHoldWhileTheIndexGrows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("otherEvery"); // every n-th entry is not 11 digits; 0: none
    QTest::addColumn<int>("repeatEvery"); // every n-th step appends an earlier entry again; 0: none
    QTest::addColumn<bool>("atOnce");     // the index grows in one go, as in harvelo-cli
    for (const bool atOnce : {false, true}) {
        const char *growth = atOnce ? "growing at once" : "growing gradually";
        QTest::addRow("numbers only, %s", growth) << 70000 << 0 << 0 << atOnce;
        QTest::addRow("other entries mixed in, %s", growth) << 70000 << 7 << 0 << atOnce;
        QTest::addRow("repeats appended, %s", growth) << 70000 << 0 << 5 << atOnce;
        QTest::addRow("both, %s", growth) << 70000 << 11 << 3 << atOnce;
    }
}

void TestNumberMemory::answersHoldWhileTheIndexGrows()
{
    // While the index grows, part of the old entries still wait to move to the
    // new one; every question in between must see all of them. So after every
    // step: the newest, the oldest, one from the middle and a stranger.
    QFETCH(int, count);
    QFETCH(int, otherEvery);
    QFETCH(int, repeatEvery);
    QFETCH(bool, atOnce);
    NumberMemory memory(atOnce ? NumberMemory::Growth::AtOnce : NumberMemory::Growth::Gradual);
    Lines expected;
    const auto entry = [&](int i) -> QByteArray {
        if (otherEvery && i % otherEvery == 0)
            return "x" + QByteArray::number(i);
        return "1" + QByteArray::number(3000000000ll + qint64(i) * 104729 % 6000000000ll);
    };
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray fresh = entry(i);
        if (!memory.admit(fresh, true))
            ++wrong;
        expected.append(fresh);
        if (repeatEvery && i % repeatEvery == 0) {
            const QByteArray again = expected.at(i / 2);
            memory.append(again);
            expected.append(again);
        }
        wrong += memory.contains(fresh) ? 0 : 1;
        wrong += memory.contains(expected.first()) ? 0 : 1;
        wrong += memory.admit(expected.at(expected.size() / 2), true) ? 1 : 0;
        wrong += memory.admit(expected.at(expected.size() / 3), false) ? 1 : 0;
        wrong += memory.contains(QByteArray("17" + QByteArray::number(i).rightJustified(9, '0'))) ? 1 : 0;
    }
    QCOMPARE(wrong, 0);
    QCOMPARE(memory.size(), expected.size());
    QCOMPARE(memory.toList(), expected);
}

void TestNumberMemory::copyTakenWhileGrowingIsIndependent()
{
    NumberMemory memory;
    for (int i = 0; i < 33; ++i) // one past half of the first index: it has begun to grow
        memory.append("139" + QByteArray::number(i).rightJustified(8, '0'));
    NumberMemory copy = memory;
    QVERIFY(copy.admit("15800000001", true));
    QVERIFY(!memory.contains("15800000001"));
    QVERIFY(memory.admit("15800000002", true));
    QVERIFY(!copy.contains("15800000002"));
    for (int i = 0; i < 33; ++i) {
        const QByteArray number = "139" + QByteArray::number(i).rightJustified(8, '0');
        QVERIFY2(copy.contains(number) && memory.contains(number), number.constData());
    }
    QCOMPARE(copy.size(), 34);
    QCOMPARE(memory.size(), 34);
}

// harvelo-cli's set: 4-byte slots for 13000000000 to 18999999999, two
// tables chosen by the low bit, everything else beside them.
void TestNumberMemory::numberSetIsExact_data()
{
    QTest::addColumn<Lines>("asked");     // admitted in this order, repeats and all
    QTest::addColumn<Lines>("strangers"); // never asked

    QTest::newRow("the lowest and highest values a slot holds, and their neighbours")
        << Lines{"13000000000", "13000000001", "18999999999", "18999999998", "13000000000", "18999999999",
                 "13000000001"}
        << Lines{"13000000002", "18999999997", "12999999999", "19000000000", "03000000000"};
    QTest::newRow("values just outside, kept beside")
        << Lines{"12999999999", "19000000000", "00000000000", "99999999999", "12999999999", "19000000000"}
        << Lines{"13000000000", "18999999999", "12999999998", "19000000001"};
    // 99999999999 less the lowest value, halved, passes 32 bits by just
    // what 14100654079's slot holds.
    QTest::newRow("a value past the slots and the one it would wrap onto")
        << Lines{"99999999999", "14100654079"} << Lines{"14100654078", "99999999998"};
    QTest::newRow("entries that are not numbers")
        << Lines{"", "abc", "1390000000", "139000000012", "1390000000x", "13900000001", "abc", "", "1390000000"}
        << Lines{"13900000002", "abd", "139000000", "1390000000y", "13900000001 "};

    // One table filled to three quarters of its first size (1,024 slots),
    // one past it, and as many as it has slots, all in the same table (even
    // values: low bit clear), with or without repeats of all; strangers of
    // both tables. (A table let fill up would never end a search for a
    // stranger.)
    for (const int count : {767, 768, 769, 1024, 3073}) {
        for (const bool again : {false, true}) {
            Lines asked, strangers;
            for (int i = 0; i < count; ++i)
                asked.append(QByteArray::number(13000000000ll + 2 * qint64(i) * 7919));
            if (again)
                asked += asked;
            for (int i = 0; i < 200; ++i) {
                strangers.append(QByteArray::number(13000000001ll + 2 * qint64(i) * 7919)); // the other table's
                strangers.append(QByteArray::number(13000000000ll + 2 * qint64(count + i) * 7919));
            }
            QTest::addRow("%d in one table%s", count, again ? ", then again" : "") << asked << strangers;
        }
    }

    Random random;
    Lines asked, strangers;
    for (int i = 0; i < 60000; ++i)
        asked.append(mobile(random.next() % 3000000000ull)); // 13.. to 18.. ; repeats among them
    for (int i = 0; i < 60000; ++i)
        asked.append(QByteArray::number(13000000000ull + random.next() % 6000000000ull) ); // many fresh
    for (int i = 0; i < 2000; ++i)
        strangers.append("17" + QByteArray::number(i).rightJustified(9, '0'));
    QTest::newRow("120,000 pseudo-random, with repeats") << asked << strangers;
}

void TestNumberMemory::numberSetIsExact()
{
    QFETCH(Lines, asked);
    QFETCH(Lines, strangers);

    // By one and by rows, as the scan asks; each answer against a plain set.
    NumberSet one, rows;
    QSet<QByteArray> reference;
    Lines wrongOne;
    QList<QByteArrayView> views;
    QList<bool> expected;
    for (const QByteArray &n : asked) {
        const bool fresh = !reference.contains(n);
        if (one.admit(n, true) != fresh)
            wrongOne.append(n);
        expected.append(fresh);
        reference.insert(n);
        views.append(n);
    }
    QCOMPARE(wrongOne, Lines());
    QCOMPARE(one.size(), qsizetype(reference.size()));

    Lines wrongRows;
    for (qsizetype from = 0; from < views.size(); from += 64) {
        const int count = int(std::min<qsizetype>(64, views.size() - from));
        bool admitted[64];
        rows.admitAll(views.constData() + from, count, true, admitted);
        for (int i = 0; i < count; ++i)
            if (admitted[i] != expected.at(from + i))
                wrongRows.append(asked.at(from + i));
    }
    QCOMPARE(wrongRows, Lines());
    QCOMPARE(rows.size(), qsizetype(reference.size()));

    Lines lost, found;
    for (const QByteArray &n : asked)
        if (!one.contains(n) || one.admit(n, false) || !rows.contains(n))
            lost.append(n);
    for (const QByteArray &n : strangers) {
        if (reference.contains(n))
            continue;
        if (one.contains(n) || !one.admit(n, false) || rows.contains(n))
            found.append(n);
    }
    QCOMPARE(lost, Lines());
    QCOMPARE(found, Lines());
    QCOMPARE(one.size(), qsizetype(reference.size())); // asking without remembering keeps nothing

    Lines admittedAgain;
    for (qsizetype from = 0; from < views.size(); from += 64) {
        const int count = int(std::min<qsizetype>(64, views.size() - from));
        bool admitted[64];
        rows.admitAll(views.constData() + from, count, false, admitted);
        for (int i = 0; i < count; ++i)
            if (admitted[i])
                admittedAgain.append(asked.at(from + i));
    }
    QCOMPARE(admittedAgain, Lines());
}

QTEST_GUILESS_MAIN(TestNumberMemory)
#include "tst_numbermemory.moc"
