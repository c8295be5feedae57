// The user's collation against orders written down beforehand: case ignored,
// width and accents not, spaces and punctuation counted, and which locale a
// name means.
#include "base/Collation.h"

#include <QTest>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

int sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

// The order of two sort keys, as the merge compares them.
int keyOrder(const UserCollation &collation, QStringView a, QStringView b)
{
    const auto key = [&collation](QStringView text) {
        std::vector<char> out(size_t(text.size()) * 8 + 16);
        const qsizetype length = collation.sortKey(text, out.data(), qsizetype(out.size()));
        out.resize(size_t(length));
        return out;
    };
    const std::vector<char> ka = key(a);
    const std::vector<char> kb = key(b);
    const int c = std::memcmp(ka.data(), kb.data(), std::min(ka.size(), kb.size()));
    return c != 0 ? sign(c) : ka.size() < kb.size() ? -1 : ka.size() > kb.size() ? 1 : 0;
}

} // namespace

class TestCollation : public QObject
{
    Q_OBJECT

private slots:
    void order_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order"); // -1: a first, 0: a tie, 1: b first

        for (const char *locale : {"zh_CN", "en_US"}) {
            // A space is a character of its own, before the letters: with
            // spaces ignored "a c" would follow "ab".
            QTest::addRow("%s: a space before the letters", locale) << QString::fromLatin1(locale)
                                                                    << QStringLiteral("a c") << QStringLiteral("ab") << -1;
            QTest::addRow("%s: a hyphen before the letters", locale) << QString::fromLatin1(locale)
                                                                     << QStringLiteral("a-c") << QStringLiteral("ab") << -1;
            // Case and width alone are a tie, for the merge to break by bytes.
            QTest::addRow("%s: full-width and upper case tie", locale) << QString::fromLatin1(locale)
                                                                       << QStringLiteral("ａb") << QStringLiteral("Ab") << 0;
            QTest::addRow("%s: case alone is a tie", locale) << QString::fromLatin1(locale) << QStringLiteral("abc")
                                                             << QStringLiteral("ABC") << 0;
            QTest::addRow("%s: digits one by one", locale) << QString::fromLatin1(locale) << QStringLiteral("13")
                                                           << QStringLiteral("2") << -1;
        }
        // Accents are no tie: after the plain letter in English, before it
        // in pinyin, where a toned vowel comes first.
        QTest::newRow("en_US: an accent after its letter") << QStringLiteral("en_US") << QStringLiteral("a")
                                                           << QStringLiteral("á") << -1;
        QTest::newRow("zh_CN: a tone mark before the plain vowel") << QStringLiteral("zh_CN") << QStringLiteral("a")
                                                                   << QStringLiteral("á") << 1;
        QTest::newRow("zh_CN: pinyin order") << QStringLiteral("zh_CN") << QStringLiteral("北京")
                                             << QStringLiteral("广州") << -1;
        // A locale's letters among the Latin ones; in code point order "ä"
        // (U+00E4) comes after every ASCII letter.
        QTest::newRow("de_DE@euro: ä among the a") << QStringLiteral("de_DE@euro") << QStringLiteral("äz")
                                                   << QStringLiteral("b") << -1;
        QTest::newRow("C: ä after z") << QStringLiteral("C") << QStringLiteral("äz") << QStringLiteral("b") << 1;
        QTest::newRow(".UTF-8: ä after z") << QStringLiteral(".UTF-8") << QStringLiteral("äz") << QStringLiteral("b")
                                           << 1;
        QTest::newRow(".UTF-8: case folded") << QStringLiteral(".UTF-8") << QStringLiteral("B")
                                             << QStringLiteral("a") << 1;
        QTest::newRow("C: a space before the letters") << QStringLiteral("C") << QStringLiteral("a c")
                                                       << QStringLiteral("ab") << -1;
    }

    void order()
    {
        QFETCH(QString, locale);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const UserCollation collation(locale);
        QCOMPARE(sign(collation.compare(a, b)), order);
        QCOMPARE(sign(collation.compare(b, a)), -order);
        if (!collation.isCodePointOrder()) {
            QCOMPARE(keyOrder(collation, a, b), order);
            // A copy, as the merge's second thread makes one, orders alike.
            const UserCollation copy(collation);
            QCOMPARE(keyOrder(copy, a, b), order);
        }
    }

    // A codeset or a modifier after the name is no part of the locale; a
    // name with neither language nor country is the C order.
    void localeName_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("codePoints");
        QTest::newRow("language and country") << QStringLiteral("zh_CN") << QStringLiteral("zh_CN") << false;
        QTest::newRow("with a codeset") << QStringLiteral("en_US.UTF-8") << QStringLiteral("en_US") << false;
        QTest::newRow("with a modifier") << QStringLiteral("de_DE@euro") << QStringLiteral("de_DE") << false;
        QTest::newRow("codeset and modifier") << QStringLiteral("zh_CN.GBK@pinyin") << QStringLiteral("zh_CN")
                                              << false;
        QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("C") << true;
        QTest::newRow("POSIX") << QStringLiteral("POSIX") << QStringLiteral("C") << true;
        QTest::newRow("C with a codeset") << QStringLiteral("C.UTF-8") << QStringLiteral("C") << true;
        QTest::newRow("a codeset alone") << QStringLiteral(".UTF-8") << QStringLiteral("C") << true;
        QTest::newRow("a modifier alone") << QStringLiteral("@euro") << QStringLiteral("C") << true;
        QTest::newRow("nothing") << QString() << QStringLiteral("C") << true;
    }

    void localeName()
    {
        QFETCH(QString, given);
        QFETCH(QString, name);
        QFETCH(bool, codePoints);
        const UserCollation collation(given);
        QCOMPARE(collation.localeName(), name);
        QCOMPARE(collation.isCodePointOrder(), codePoints);
    }
};

QTEST_GUILESS_MAIN(TestCollation)
#include "tst_collation.moc"
