// The connectivity test's address: the last address of the host-name lookup,
// unless that lookup only knows loopback addresses.
#include "platform/LocalAddress.h"

#include <QTest>

// Checks the choice of address with fixed lists, then calls the real lookup once.
// chooseLocalAddress() gets both lists as arguments, so its rows do not depend on the network;
// GetLocalIPAddress() does, so only the form of its result is checked.
class TestLocalAddress : public QObject
{
    Q_OBJECT

private slots:
    void choosesTheAddress_data()
    {
        using L = QList<QByteArray>;
        QTest::addColumn<L>("lookup");
        QTest::addColumn<L>("interfaces");
        QTest::addColumn<QByteArray>("expected");
        // An interface address does not make up for a failed lookup: the result stays empty.
        QTest::newRow("lookup failed") << L{} << L{"192.0.2.2"} << QByteArray();
        QTest::newRow("last lookup address wins") << L{"10.0.0.1", "192.0.2.7"} << L{"10.0.0.9"} << QByteArray("192.0.2.7");
        // With nothing but loopback in the lookup, the last interface address is taken, not the
        // first.
        QTest::newRow("loopback only, connected") << L{"127.0.0.1"} << L{"192.0.2.2", "198.51.100.4"} << QByteArray("198.51.100.4");
        QTest::newRow("loopback only, offline") << L{"127.0.0.1"} << L{} << QByteArray("127.0.0.1");
        QTest::newRow("other loopback address") << L{"127.0.1.1"} << L{} << QByteArray("127.0.1.1");
        QTest::newRow("loopback then real: lookup stands") << L{"127.0.0.1", "192.0.2.5"} << L{"198.51.100.4"} << QByteArray("192.0.2.5");
        // One real address anywhere keeps the interfaces out of it, even when the last entry, and
        // so the result, is loopback.
        QTest::newRow("real then loopback: last wins") << L{"192.0.2.5", "127.0.0.1"} << L{"198.51.100.4"} << QByteArray("127.0.0.1");
    }
    void choosesTheAddress()
    {
        QFETCH(QList<QByteArray>, lookup);
        QFETCH(QList<QByteArray>, interfaces);
        QFETCH(QByteArray, expected);
        QCOMPARE(chooseLocalAddress(lookup, interfaces), expected);
    }

    void thisMachineAnswersWithoutFailing()
    {
        // Whatever the network, the lookup gives a dotted IPv4 address or nothing.
        const QByteArray a = GetLocalIPAddress();
        QVERIFY2(a.isEmpty() || a.count('.') == 3, a.constData());
    }
};

QTEST_GUILESS_MAIN(TestLocalAddress)
#include "tst_localaddress.moc"
