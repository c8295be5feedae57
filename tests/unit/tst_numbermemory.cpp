// The remembered numbers: order and contents kept, membership exact.
#include "search/NumberMemory.h"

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
    void manyNumbersKeepOrderAndMembership();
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
}

void TestNumberMemory::admitTestsThenRemembers()
{
    NumberMemory memory;
    QVERIFY(memory.admit("13900000001", false)); // new, not kept
    QVERIFY(memory.isEmpty());
    QVERIFY(memory.admit("13900000001", true));  // new, kept
    QVERIFY(!memory.admit("13900000001", true)); // known
    QVERIFY(!memory.admit("13900000001", false)); // known whatever the flag
    QVERIFY(memory.admit("abc", true));
    QVERIFY(!memory.admit("abc", false));
    QCOMPARE(memory.toList(), (Lines{"13900000001", "abc"}));
}

void TestNumberMemory::manyNumbersKeepOrderAndMembership()
{
    // Enough numbers to grow the index many times over.
    constexpr int Count = 200000;
    NumberMemory memory;
    Lines expected;
    expected.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        // A scattered, duplicate-free sequence: 7919 is prime, so i -> i*7919 mod 10^8 is one-to-one.
        const qint64 tail = (qint64(i) * 7919) % 100000000;
        const QByteArray number = "139" + QByteArray::number(tail).rightJustified(8, '0');
        expected.append(number);
        memory.append(number);
    }
    QCOMPARE(memory.size(), Count);
    QCOMPARE(memory.toList(), expected);

    int missing = 0;
    for (const QByteArray &number : expected)
        missing += memory.contains(number) ? 0 : 1;
    QCOMPARE(missing, 0);

    int strangers = 0;
    for (int i = 0; i < Count; ++i)
        strangers += memory.contains(QByteArray("158" + QByteArray::number(i).rightJustified(8, '0'))) ? 1 : 0;
    QCOMPARE(strangers, 0);
}

QTEST_GUILESS_MAIN(TestNumberMemory)
#include "tst_numbermemory.moc"
