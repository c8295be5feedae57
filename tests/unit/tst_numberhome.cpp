// Each number's home (归属地) from the phone-number library, through the
// 7-digit cache, and the province summary built on it.
#include "base/AnsiText.h"
#include "search/NumberHome.h"
#include "search/ProvinceTally.h"

#include <QRandomGenerator>
#include <QTest>

#if HARVELO_HAS_NUMBER_HOME
#include <phonenumbers/geocoding/phonenumber_offline_geocoder.h>
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#endif

#include <thread>
#include <vector>

namespace {
// NumberHome and the province functions deal in GBK bytes, while the literals here are UTF-16;
// expected values pass through this to be compared byte for byte.
QByteArray gbk(const QString &text)
{
    return Ansi::fromUnicode(text);
}

// The library asked directly, without the cache, through its own parser.
QByteArray libraryHome(QByteArrayView number)
{
#if HARVELO_HAS_NUMBER_HOME
    using namespace i18n::phonenumbers;
    // Built on the first call and kept, as the prefix test may call this thousands of times.
    static const PhoneNumberOfflineGeocoder geocoder;
    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
    PhoneNumber parsed;
    // The numbers carry no country code, so "CN" tells the parser which country's rules to use.
    // The text returned on failure is no home's name, so it shows up as a difference.
    if (util->Parse(number.toByteArray().toStdString(), "CN", &parsed) != PhoneNumberUtil::NO_PARSING_ERROR)
        return "unparsed";
    // Invalid numbers get the same text that NumberHome gives them, so they can be compared like
    // the rest.
    if (!util->IsValidNumber(parsed))
        return NumberHome::unassigned();
    // The library answers in UTF-8, which goes through UTF-16 to GBK.
    const std::string place = geocoder.GetDescriptionForNumber(parsed, icu::Locale("zh", "CN"));
    return gbk(QString::fromStdString(place));
#else
    Q_UNUSED(number);
    return {};
#endif
}
} // namespace

// Each test that looks up numbers makes its own NumberHome, so it begins with an empty cache and
// the tests do not depend on their order.
class TestNumberHome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void describesEachKindOfHome_data();
    void describesEachKindOfHome();
    void cachedHomesAreTheLibrarysForEveryNumberOfAPrefix();
    void equalHomesShareAnId();
    void aKnownHomeNeverAsksTheLibrary();
    void threadsAskingAtOnceGetTheSameHomes();
    void provinceOfAHome_data();
    void provinceOfAHome();
    void countsProvincesLargestFirst();
    void countsAsTextToCopy();
};

void TestNumberHome::initTestCase()
{
    // A skip in initTestCase skips every test of the class, including those on provinces that need
    // no lookup.
    if (!NumberHome::available())
        QSKIP("built without libphonenumber");
}

void TestNumberHome::describesEachKindOfHome_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("home");

    QTest::newRow("a municipality") << QByteArray("13800138000") << u"北京市"_qs;
    QTest::newRow("a province and its city") << QByteArray("13912345678") << u"江苏省常州市"_qs;
    QTest::newRow("another province, 15x") << QByteArray("15012345678") << u"云南省昭通市"_qs;
    QTest::newRow("an autonomous region by its short name") << QByteArray("13947100000") << u"内蒙古呼和浩特市"_qs;
    QTest::newRow("the country only, 17x") << QByteArray("17012345678") << u"中国"_qs;
    QTest::newRow("the country only, 16x") << QByteArray("16612345678") << u"中国"_qs;
    QTest::newRow("a range not assigned") << QByteArray("14012345678") << u"号段未分配"_qs;
    QTest::newRow("the same prefix, other last digits") << QByteArray("14012340000") << u"号段未分配"_qs;
    QTest::newRow("ten digits") << QByteArray("1380013800") << u"号段未分配"_qs;
    QTest::newRow("twelve digits") << QByteArray("138001380001") << u"号段未分配"_qs;
    QTest::newRow("not all digits") << QByteArray("1380013800x") << u"号段未分配"_qs;
    // The colon is 0x3A and '9' is 0x39, so a digit check whose upper bound is one too high would
    // let this through.
    QTest::newRow("a colon, the byte after 9, for the last digit") << QByteArray("1380013800:") << u"号段未分配"_qs;
    QTest::newRow("empty") << QByteArray() << u"号段未分配"_qs;
}

void TestNumberHome::describesEachKindOfHome()
{
    QFETCH(QByteArray, number);
    QFETCH(QString, home);
    // Asked twice: once of the library, once of the cache.
    NumberHome lookup;
    QCOMPARE(Ansi::toUnicode(lookup.describe(number)), home);
    QCOMPARE(Ansi::toUnicode(lookup.describe(number)), home);
}

void TestNumberHome::cachedHomesAreTheLibrarysForEveryNumberOfAPrefix()
{
    // The cache answers for a whole 7-digit prefix from its first number;
    // every other number of the prefix must get what the library would say.
    NumberHome lookup;
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    QRandomGenerator random(35);
    int differing = 0;
    QByteArray firstDifference;
    for (int i = 0; i < 3000; ++i) {
        // Picks a second digit from 3 to 8; bounded(6) gives 0 to 5, which stays inside the
        // literal.
        const char second = "345678"[random.bounded(6)];
        // One digit, the second and five padded ones make the 7-digit cache key: a draw of 42
        // after "13" gives "1300042". The four digits added below bring each number to eleven.
        const QByteArray prefix = QByteArray("1") + second + QByteArray::number(random.bounded(100000)).rightJustified(5, '0');
        const QByteArray first = prefix + QByteArray::number(random.bounded(10000)).rightJustified(4, '0');
        const QByteArray other = prefix + QByteArray::number(random.bounded(10000)).rightJustified(4, '0');
        // Called only to fill the cache for the prefix, so that the next call is answered from it.
        lookup.describe(first);
        if (lookup.describe(other) != libraryHome(other)) {
            // All differences are counted but only the first is kept for the message: the number,
            // the cached home, then the library's.
            if (differing++ == 0)
                firstDifference = other + ' ' + lookup.describe(other) + " / " + libraryHome(other);
        }
    }
    QVERIFY2(differing == 0, firstDifference.constData());
}

void TestNumberHome::equalHomesShareAnId()
{
    NumberHome lookup;
    const int beijing = lookup.homeId("13800138000");
    // 1381000 and 1380013 are different cache keys, so the shared id must come from the equal home
    // text and not from a shared entry.
    QCOMPARE(lookup.homeId("13810000000"), beijing);
    QVERIFY(lookup.homeId("13912345678") != beijing);
    QCOMPARE(lookup.description(beijing), gbk(u"北京市"_qs));
    QCOMPARE(lookup.description(lookup.homeId("14012345678")), NumberHome::unassigned());
    // An id that was never handed out gives an empty description.
    QVERIFY(lookup.description(9999).isEmpty());
}

void TestNumberHome::aKnownHomeNeverAsksTheLibrary()
{
    // What the list draws at once: a home already asked, else nothing.
    NumberHome lookup;
    QCOMPARE(lookup.knownHomeId("13800138000"), -1); // the data not even loaded
    const int beijing = lookup.homeId("13800138000");
    // Both numbers begin with 1380013; the next line's begins with 1380014.
    QCOMPARE(lookup.knownHomeId("13800139999"), beijing); // the same prefix
    QCOMPARE(lookup.knownHomeId("13800148000"), -1);      // the next prefix: not asked yet
    QCOMPARE(lookup.knownHomeId("1380013800"), lookup.homeId("1380013800")); // no number: known at once
    QCOMPARE(lookup.knownHomeId("23800138000"), -1);      // outside the cached ranges: always asked
    const int before = lookup.homeCount();
    lookup.knownHomeId("15912345678");
    // Asking for a home not yet known must add none to the list of homes, and the line below
    // checks that the first ask left nothing in the cache either.
    QCOMPARE(lookup.homeCount(), before);
    QCOMPARE(lookup.knownHomeId("15912345678"), -1);
}

void TestNumberHome::threadsAskingAtOnceGetTheSameHomes()
{
    // The window loads the data aside while the list may already ask.
    QList<QByteArray> numbers;
    // The largest product is 1999 * 4999 = 9993001, padded to 009993001, so each number has eleven
    // digits. The step of 4999 puts about two neighbours under each 7-digit prefix, which makes
    // the threads both fill entries and read them.
    for (int i = 0; i < 2000; ++i)
        numbers.append("13" + QByteArray::number(i * 4999 % 1000000000).rightJustified(9, '0'));
    // Filled by one thread alone, this gives the answers the shared object must repeat.
    NumberHome reference;
    QList<QByteArray> expected;
    for (const QByteArray &n : numbers)
        expected.append(reference.describe(n));

    NumberHome shared;
    // Sized before any thread starts: each thread appends to its own list, and the vector never
    // moves them.
    std::vector<QList<QByteArray>> seen(4);
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it; the captures by reference stay
    // alive until the joins.
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            // All the threads call it, so loading runs against itself as well as against lookups
            // from threads already past it.
            shared.preload();
            for (const QByteArray &n : numbers)
                seen[t].append(shared.describe(n));
        });
    // Joined before any comparison: the lists are complete by then, and a failing QCOMPARE returns
    // from the function, which must not destroy running threads.
    for (std::thread &thread : threads)
        thread.join();
    for (const QList<QByteArray> &homes : seen)
        QCOMPARE(homes, expected);
}

void TestNumberHome::provinceOfAHome_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("province");

    QTest::newRow("province and city") << u"江苏省常州市"_qs << u"江苏省"_qs;
    QTest::newRow("a three-character province") << u"黑龙江省哈尔滨市"_qs << u"黑龙江省"_qs;
    QTest::newRow("a municipality") << u"北京市"_qs << u"北京市"_qs;
    // The suffix is added, so both spellings of a municipality fall under one province in the
    // tally.
    QTest::newRow("a municipality without 市") << u"天津"_qs << u"天津市"_qs;
    QTest::newRow("an autonomous region's short name") << u"广西桂林市"_qs << u"广西"_qs;
    QTest::newRow("a region with a prefecture") << u"新疆伊犁哈萨克自治州"_qs << u"新疆"_qs;
    QTest::newRow("a region written in full") << u"宁夏回族自治区银川市"_qs << u"宁夏"_qs;
    QTest::newRow("the country only") << u"中国"_qs << u"中国（省份不详）"_qs;
    QTest::newRow("not valid") << u"号段未分配"_qs << u"号段未分配"_qs;
    // Not shortened as 宁夏 is above, but still cut after 自治区, which drops the city.
    QTest::newRow("a 自治区 of no known short name") << u"某某自治区某市"_qs << u"某某自治区"_qs;
    QTest::newRow("no known form") << u"香港"_qs << u"香港"_qs;
    // 菏 ends in the byte 省 begins with, and 、 begins with its second.
    QTest::newRow("a trail byte and the next lead are no 省") << u"菏、某市"_qs << u"菏、某市"_qs;
    QTest::newRow("an empty home") << QString() << u"中国（省份不详）"_qs;
}

void TestNumberHome::provinceOfAHome()
{
    QFETCH(QString, home);
    QFETCH(QString, province);
    QCOMPARE(Ansi::toUnicode(HomeProvince(gbk(home))), province);
}

void TestNumberHome::countsProvincesLargestFirst()
{
    NumberHome lookup;
    const QList<QByteArray> numbers{
        "13912345678", // 江苏省常州市
        "13800138000", // 北京市
        "15012345678", // 云南省昭通市
        "13810000000", // 北京市
        "14012345678", // 号段未分配
        "17012345678", // 中国
        "13951600000", // 江苏省南京市: another city of the same province
        "13912345678", // a repeat counts again: the list holds it twice
        "16612345678", // 中国
    };
    QCOMPARE(Ansi::toUnicode(lookup.describe("13951600000")), u"江苏省南京市"_qs);
    // The counts add up to the nine numbers. Equal counts do not keep the order of the list: 号段未分配
    // stands before 云南省, although the Yunnan number comes earlier.
    const QList<ProvinceCount> expected{
        {gbk(u"江苏省"_qs), 3},
        {gbk(u"北京市"_qs), 2},
        {gbk(u"中国（省份不详）"_qs), 2},
        {gbk(u"号段未分配"_qs), 1},
        {gbk(u"云南省"_qs), 1},
    };
    QCOMPARE(CountProvinces(numbers, lookup), expected);
    QVERIFY(CountProvinces({}, lookup).isEmpty());
}

void TestNumberHome::countsAsTextToCopy()
{
    const QList<ProvinceCount> counts{{gbk(u"江苏省"_qs), 3}, {gbk(u"北京市"_qs), 2}};
    // A tab parts name and count, and CR LF ends each line, the last one too. The closing 合计 line
    // holds the sum, here 3 + 2 = 5.
    QCOMPARE(ProvinceCountsText(counts), gbk(u"江苏省\t3\r\n北京市\t2\r\n合计\t5\r\n"_qs));
}

QTEST_GUILESS_MAIN(TestNumberHome)
#include "tst_numberhome.moc"
