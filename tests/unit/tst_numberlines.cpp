// The merge's reader of number files: the same lines, keys and texts as the
// general line cutter with the key test, whichever road a line takes.
#include "files/TextLines.h"
#include "files/merge/NumberLines.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// A line as the merge takes it: a key, or the text's place and length.
struct Taken
{
    bool number = false;
    quint64 key = 0;
    qsizetype from = 0;
    qsizetype length = 0;
    bool operator==(const Taken &) const = default;
};

QList<Taken> byTheRule(const QByteArray &text)
{
    QList<Taken> taken;
    forEachTextLine(text, [&](qsizetype from, qsizetype length) {
        quint64 key = 0;
        if (Merging::digitKey(text.constData() + from, length, key))
            taken.append({true, key, from, 0});
        else
            taken.append({false, 0, from, length});
    });
    return taken;
}

// The text in a block of its own size, without QByteArray's terminator
// after it: a look past its end is a sanitizer's error.
QList<Taken> byTheReader(const QByteArray &text)
{
    const auto block = std::make_unique<char[]>(std::size_t(text.size()));
    std::copy(text.begin(), text.end(), block.get());
    QList<Taken> taken;
    Merging::forEachNumberOrTextLine(
        QByteArrayView(block.get(), text.size()), [&](quint64 key, qsizetype from) { taken.append({true, key, from, 0}); },
        [&](qsizetype from, qsizetype length) { taken.append({false, 0, from, length}); });
    return taken;
}

} // namespace

namespace QTest {
template<>
char *toString(const Taken &t)
{
    return qstrdup(t.number ? QByteArray("key " + QByteArray::number(t.key, 16) + " at " + QByteArray::number(t.from))
                            : QByteArray("text at " + QByteArray::number(t.from) + ", "
                                         + QByteArray::number(t.length) + " bytes"));
}
} // namespace QTest

class TestNumberLines : public QObject
{
    Q_OBJECT

private slots:
    void sameAsTheRule_data();
    void sameAsTheRule();
    void sameAsTheRuleOnRandomText();
};

void TestNumberLines::sameAsTheRule_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray n = "13900000001";
    QTest::newRow("numbers, CR LF each") << n + "\r\n" + "15800000002\r\n" + "18600000003\r\n";
    // The fast road reads 16 bytes: the last lines have fewer behind them.
    QTest::newRow("last number with its CR LF and nothing after") << n + "\r\n";
    QTest::newRow("last number without a break") << n + "\r\n" + n;
    QTest::newRow("last number with a CR only") << n + "\r\n" + n + "\r";
    QTest::newRow("a number, then 3 bytes") << n + "\r\n" + "123";
    QTest::newRow("a number ended by a lone CR, nothing after") << n + "\r";
    QTest::newRow("a number, LF and an empty line") << n + "\n\n" + n + "\r\n" + n + "\r\n";
    QTest::newRow("12 digits ended by LF") << "139000000012\n" + n + "\r\n" + n + "\r\n";
    QTest::newRow("LF only") << n + "\n" + n + "\n" + n + "\n" + n + "\n";
    QTest::newRow("CR only") << n + "\r" + n + "\r" + n + "\r" + n + "\r";
    QTest::newRow("CR then CR LF: an empty line between") << n + "\r\r\n" + n + "\r\n" + n + "\r\n";
    QTest::newRow("CR LF then LF: an empty line") << n + "\r\n\n" + n + "\r\n" + n + "\r\n";
    QTest::newRow("12 digits") << "139000000012\r\n" + n + "\r\n" + n + "\r\n";
    QTest::newRow("10 digits") << "1390000000\r\n" + n + "\r\n" + n + "\r\n";
    QTest::newRow("16 digits, the longest key") << "1234567890123456\r\n" + n + "\r\n";
    QTest::newRow("17 digits: text") << "12345678901234567\r\n" + n + "\r\n";
    QTest::newRow("a letter in a number") << "1390000a001\r\n" + n + "\r\n" + n + "\r\n";
    // The bytes next to '0' and '9', and the one that maps to zero.
    QTest::newRow("a slash in a number") << "13900/00001\r\n" + n + "\r\n" + n + "\r\n";
    QTest::newRow("a colon in a number") << "13900:00001\r\n" + n + "\r\n" + n + "\r\n";
    QTest::newRow("a high byte in a number") << "13900\xb0" "00001\r\n" + n + "\r\n" + n + "\r\n";
    QTest::newRow("a space before the break") << n + " \r\n" + n + "\r\n" + n + "\r\n";
    QTest::newRow("a NUL ends the text inside a number") << n + "\r\n" + "1390" + QByteArray(1, '\0') + "0000001\r\n" + n
                                                          + "\r\n";
    QTest::newRow("a NUL right after a number's CR") << n + "\r" + QByteArray(1, '\0') + "\n" + n + "\r\n" + n + "\r\n";
    QTest::newRow("text among numbers") << n + "\r\n" + "tel:" + n + "\r\n" + n + "\r\n" + "\xb9\xe3\xd6\xdd\r\n" + n
                                               + "\r\n";
    QTest::newRow("empty text") << QByteArray();
    QTest::newRow("breaks only") << QByteArray("\r\n\r\n\n\r");
}

void TestNumberLines::sameAsTheRule()
{
    QFETCH(QByteArray, text);
    const QList<Taken> expected = byTheRule(text);
    QCOMPARE(byTheReader(text), expected);
}

void TestNumberLines::sameAsTheRuleOnRandomText()
{
    // Mostly numbers with CR LF, and every kind of near-number among them.
    const QByteArray pieces[] = {"13900000001", "1", "0", "9", "/", ":", "x", "\r", "\n", "\r\n", "\xb0"};
    std::mt19937 rng(20130501);
    for (int round = 0; round < 200; ++round) {
        QByteArray text;
        const int count = int(rng() % 60);
        for (int i = 0; i < count; ++i) {
            if (rng() % 3 != 0) {
                text += QByteArray::number(13000000000ull + rng() % 1000000000ull) + "\r\n";
                continue;
            }
            text += pieces[rng() % std::size(pieces)];
        }
        if (rng() % 10 == 0)
            text.insert(rng() % (text.size() + 1), '\0');
        const QList<Taken> expected = byTheRule(text);
        QCOMPARE(byTheReader(text), expected);
    }
}

QTEST_GUILESS_MAIN(TestNumberLines)
#include "tst_numberlines.moc"
