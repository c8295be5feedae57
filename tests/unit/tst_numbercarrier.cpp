// The carrier column's table: the segments' carriers against the carrier
// data libphonenumber ships (python3-phonenumbers, read here as the
// oracle), where every difference is one of the rows written down below
// with its reason.
#include "search/NumberCarrier.h"

#include "base/AnsiText.h"

#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

using NumberCarrier::Carrier;
// The macro lets a Carrier travel inside a QVariant, which the data rows need to store and fetch
// it. It has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(NumberCarrier::Carrier)

namespace {

// Where the table knows better than (or more than) the oracle's release.
struct Known
{
    // Leading digits of the four-digit segments the row covers: "146" stands for 1460 to 1469,
    // "1349" for that one segment.
    const char *prefix;
    // What carrierOf must return wherever the row excuses a difference; a third answer, neither
    // this nor the oracle's, still fails.
    Carrier ours;
    const char *why;
};
// No prefix here begins another, so the first match in knownDifference is the only one and the
// order of rows is free. A new row must keep that, and must be hit at least once in
// agreesWithTheOracle or that test fails.
const Known KnownDifferences[] = {
    {"1349", Carrier::Satellite, "the satellite telephone segment; the oracle leaves it out"},
    {"146", Carrier::Unicom, "a data segment the oracle's release does not have"},
    {"148", Carrier::Mobile, "a data segment the oracle's release does not have"},
    {"149", Carrier::Telecom, "a data segment the oracle's release does not have"},
    {"154", Carrier::Unassigned, "never allocated; the oracle's 15 covers it with China Mobile"},
    {"162", Carrier::Virtual, "China Telecom's resellers; not in the oracle"},
    {"165", Carrier::Virtual, "China Mobile's resellers; not in the oracle"},
    {"167", Carrier::Virtual, "China Unicom's resellers; the oracle names China Unicom"},
    {"170", Carrier::Virtual, "the resellers' segment; the oracle names the three whose networks they use"},
    {"171", Carrier::Virtual, "China Unicom's resellers; the oracle names China Unicom"},
    {"198", Carrier::Mobile, "allocated to China Mobile in 2017; the oracle's release says China Telecom"},
};

// Returns the row whose prefix begins the segment, or null. The pointer is into KnownDifferences
// itself, and agreesWithTheOracle relies on that address to tell which rows were used.
const Known *knownDifference(const QByteArray &segment)
{
    // The loop must bind by reference: with a copy, the returned address would be that of a dead
    // local.
    for (const Known &known : KnownDifferences)
        if (segment.startsWith(known.prefix))
            return &known;
    return nullptr;
}

// Tries each candidate by really importing the module, and returns the path of the first that can,
// or an empty string, on which the oracle test is skipped.
QString pythonWithPhonenumbers()
{
    // The system's python, where Debian's package puts the module; a python
    // of the user's own earlier in PATH may not have it.
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        // findExecutable gives an empty string when PATH holds no python3.
        if (candidate.isEmpty() || !QFileInfo(candidate).isExecutable())
            continue;
        // The call blocks until python ends. A failed import exits with a nonzero code, and a
        // process that cannot start or crashes gives a negative one, so zero means the module is
        // there.
        if (QProcess::execute(candidate, {QStringLiteral("-c"), QStringLiteral("import phonenumbers.carrierdata")}) == 0)
            return candidate;
    }
    return {};
}

// The oracle's carrier by its English name; false for one it never had.
bool fromOracle(const QByteArray &english, Carrier &carrier)
{
    // These must match the English names in the dump exactly. A name missing here fails the oracle
    // test instead of passing as Unassigned.
    static const QHash<QByteArray, Carrier> names = {{"China Mobile", Carrier::Mobile},
                                                      {"China Unicom", Carrier::Unicom},
                                                      {"China Telecom", Carrier::Telecom},
                                                      {"CBN", Carrier::Broadcast}};
    const auto found = names.constFind(english);
    if (found == names.cend())
        return false;
    // Written only on success; on false the caller's value stays as it was.
    carrier = *found;
    return true;
}

} // namespace

class TestNumberCarrier : public QObject
{
    Q_OBJECT

private slots:
    void segments_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<Carrier>("carrier");
        // The fourth digit decides within 134: this row takes 1348, the last before the satellite
        // segment 1349 in the next row.
        QTest::newRow("134 to 1348 China Mobile") << QByteArray("13481234567") << Carrier::Mobile;
        QTest::newRow("1349 satellite") << QByteArray("13491234567") << Carrier::Satellite;
        QTest::newRow("130 China Unicom") << QByteArray("13012345678") << Carrier::Unicom;
        QTest::newRow("133 China Telecom") << QByteArray("13312345678") << Carrier::Telecom;
        QTest::newRow("192 China Broadnet") << QByteArray("19212345678") << Carrier::Broadcast;
        QTest::newRow("162 virtual") << QByteArray("16212345678") << Carrier::Virtual;
        QTest::newRow("165 virtual") << QByteArray("16512345678") << Carrier::Virtual;
        QTest::newRow("167 virtual") << QByteArray("16712345678") << Carrier::Virtual;
        QTest::newRow("170 virtual, whatever its fourth digit") << QByteArray("17031234567") << Carrier::Virtual;
        QTest::newRow("171 virtual") << QByteArray("17112345678") << Carrier::Virtual;
        QTest::newRow("198 China Mobile") << QByteArray("19812345678") << Carrier::Mobile;
        QTest::newRow("199 China Telecom") << QByteArray("19912345678") << Carrier::Telecom;
        QTest::newRow("154 unassigned") << QByteArray("15412345678") << Carrier::Unassigned;
        QTest::newRow("160 unassigned") << QByteArray("16012345678") << Carrier::Unassigned;
        QTest::newRow("194 unassigned") << QByteArray("19412345678") << Carrier::Unassigned;
        QTest::newRow("120 is no mobile segment") << QByteArray("12012345678") << Carrier::Unassigned;
        // Begins like a mobile number, but the length must be exactly eleven; the next row is one
        // digit too long.
        QTest::newRow("ten digits") << QByteArray("1381234567") << Carrier::Unassigned;
        QTest::newRow("twelve digits") << QByteArray("138123456789") << Carrier::Unassigned;
        // The x is the eighth byte, well past the segment, so the whole number has to be checked
        // and not only its first digits.
        QTest::newRow("a letter among the digits") << QByteArray("1381234x678") << Carrier::Unassigned;
        QTest::newRow("not starting with 1") << QByteArray("23812345678") << Carrier::Unassigned;
        QTest::newRow("empty") << QByteArray() << Carrier::Unassigned;
    }
    void segments()
    {
        QFETCH(QByteArray, number);
        QFETCH(Carrier, carrier);
        // Compared as ints, so a failure prints both values as numbers.
        QCOMPARE(int(NumberCarrier::carrierOf(number)), int(carrier));
    }

    void names_data()
    {
        QTest::addColumn<Carrier>("carrier");
        QTest::addColumn<QString>("name");
        QTest::newRow("mobile") << Carrier::Mobile << QStringLiteral("中国移动");
        QTest::newRow("unicom") << Carrier::Unicom << QStringLiteral("中国联通");
        QTest::newRow("telecom") << Carrier::Telecom << QStringLiteral("中国电信");
        QTest::newRow("broadnet") << Carrier::Broadcast << QStringLiteral("中国广电");
        QTest::newRow("virtual") << Carrier::Virtual << QStringLiteral("虚拟运营商");
        QTest::newRow("satellite") << Carrier::Satellite << QStringLiteral("卫星电话");
        QTest::newRow("unassigned") << Carrier::Unassigned << QStringLiteral("号段未分配");
    }
    void names()
    {
        QFETCH(Carrier, carrier);
        QFETCH(QString, name);
        QCOMPARE(NumberCarrier::name(carrier), name);
        // The files' copy is GBK, and reads back as the shown one.
        QCOMPARE(Ansi::toUnicode(NumberCarrier::nameBytes(carrier)), name);
        // Checks the raw bytes apart from the round trip above: a name handed out as UTF-8 is
        // caught here whatever the decoder makes of it.
        QVERIFY(!NumberCarrier::nameBytes(carrier).contains(name.toUtf8()));
    }

    // Every segment of four digits, 1000 to 1999, as the table and as the
    // oracle's longest matching prefix have it.
    void agreesWithTheOracle()
    {
        const QString python = pythonWithPhonenumbers();
        if (python.isEmpty())
            QSKIP("python3-phonenumbers is not installed (scripts/setup.sh installs it)");
        QProcess dump;
        // Prints one line for each prefix under country code 86, with the code cut off: key 86134
        // becomes "134", a space and the carrier's English name.
        dump.start(python, {QStringLiteral("-c"), QStringLiteral("from phonenumbers.carrierdata.data2 import data\n"
                                  "for k, v in sorted(data.items()):\n"
                                  "    if k.startswith('86'): print(k[2:], v['en'])\n")});
        // False also when python could not be started, so the exit code below is read only from a
        // process that ended.
        QVERIFY(dump.waitForFinished(30000));
        QCOMPARE(dump.exitCode(), 0);
        QHash<QByteArray, Carrier> oracle;
        for (const QByteArray &line : dump.readAllStandardOutput().split('\n')) {
            // The output ends in a newline, so the split leaves an empty last piece.
            if (line.isEmpty())
                continue;
            // Only the first space separates, since the names hold spaces too: "134 China Mobile"
            // splits at 3 into "134" and "China Mobile".
            const qsizetype space = line.indexOf(' ');
            Carrier carrier = Carrier::Unassigned;
            QVERIFY2(fromOracle(line.mid(space + 1), carrier), line.constData());
            oracle.insert(line.left(space), carrier);
        }
        // Guards the sweep below: with an empty oracle, each expected carrier would be Unassigned.
        QVERIFY2(oracle.size() > 50, "the oracle's CN carrier data is missing");

        QSet<const Known *> used;
        int agreed = 0;
        for (int rest = 0; rest < 1000; ++rest) {
            // Padding keeps the segment at four digits: rest 7 gives "1007".
            const QByteArray segment = "1" + QByteArray::number(rest).rightJustified(3, '0');
            Carrier expected = Carrier::Unassigned;
            // Tries the longest prefix first and stops at a hit: for 1349 it looks up "1349",
            // "134", "13", then "1". Going the other way, a short general entry would hide a more
            // exact one. No hit leaves Unassigned.
            for (qsizetype length = segment.size(); length > 0; --length)
                if (const auto found = oracle.constFind(segment.left(length)); found != oracle.cend()) {
                    expected = *found;
                    break;
                }
            // Seven more digits make up the eleven that carrierOf asks for; the bare segment would
            // come back Unassigned.
            const Carrier ours = NumberCarrier::carrierOf(QByteArray(segment + "1234567"));
            // Segments that both sides leave Unassigned count as agreed too.
            if (ours == expected) {
                ++agreed;
                continue;
            }
            const Known *known = knownDifference(segment);
            QVERIFY2(known, qPrintable(QStringLiteral("%1: the table says %2, the oracle %3")
                                           .arg(QString::fromLatin1(segment), NumberCarrier::name(ours),
                                                NumberCarrier::name(expected))));
            // Having a row is not enough; the table must also give the carrier the row names.
            QCOMPARE(int(ours), int(known->ours));
            used.insert(known);
        }
        // A difference written down that the oracle no longer shows is a
        // reason kept for nothing.
        for (const Known &known : KnownDifferences)
            QVERIFY2(used.contains(&known), known.prefix);
        // Every assigned range of the oracle was compared: 13x to 19x.
        QVERIFY(agreed > 400);
    }
};

// No application object is created; the child processes are waited for with blocking calls, so no
// event loop is needed.
QTEST_APPLESS_MAIN(TestNumberCarrier)
#include "tst_numbercarrier.moc"
