// 保存 as CSV: the fields quoted as RFC 4180 has them, GBK bytes kept as
// they are, one row a number under the header, CR LF after every row.
#include "files/ResultCsv.h"
#include "search/NumberHome.h"

#include "base/AnsiText.h"
#include "support/Files.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

// Lets addColumn and QFETCH carry a NumberSource as test data. It has to come before the first use
// of the type as a column, and at global scope.
Q_DECLARE_METATYPE(NumberSource)

namespace {
QByteArray gbk(const char16_t *text)
{
    return Ansi::fromUnicode(QStringView(text));
}

// The time is taken in the machine's own zone, and the expected texts below are wall-clock times
// too. The tests therefore give the same result in whatever zone they run.
qint64 localTime(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch();
}

// It holds neither comma nor quote nor line break, so the expected rows can append it unquoted.
const QByteArray Address = "http://www.baidu.com/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=k&pn=10&cl=3";
} // namespace

// The tests go from small to large: one field, then the fields of a source, the header, and last
// whole files compared byte for byte.
class TestResultCsv : public QObject
{
    Q_OBJECT

private slots:
    void field_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain text stands as it is") << QByteArray("13800000001") << QByteArray("13800000001");
        // An empty field is written as nothing at all, not as a pair of quotes.
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("a comma is quoted") << QByteArray("a,b") << QByteArray("\"a,b\"");
        // Each inner quote is doubled and then the whole is wrapped. The three quotes at the end
        // are the doubled one after "hi" and the closing one.
        QTest::newRow("a quote is doubled inside quotes") << QByteArray("say \"hi\"") << QByteArray("\"say \"\"hi\"\"\"");
        // One quote becomes four: the opening one, the doubled pair and the closing one.
        QTest::newRow("a lone quote") << QByteArray("\"") << QByteArray("\"\"\"\"");
        QTest::newRow("CR is quoted") << QByteArray("a\rb") << QByteArray("\"a\rb\"");
        QTest::newRow("LF is quoted") << QByteArray("a\nb") << QByteArray("\"a\nb\"");
        QTest::newRow("CR LF is quoted") << QByteArray("a\r\nb") << QByteArray("\"a\r\nb\"");
        QTest::newRow("spaces and a semicolon are no reason to quote") << QByteArray(" a; b ") << QByteArray(" a; b ");
        // "手机报价" holds no byte that is a comma or a quote: GBK's second
        // bytes lie above 0x3F.
        QTest::newRow("Chinese stays unquoted, byte for byte") << gbk(u"手机报价") << gbk(u"手机报价");
        // The outer quotes are added by hand around the converted text, in which the inner quotes
        // are already doubled.
        QTest::newRow("Chinese with a comma and a quote")
            << gbk(u"手机,\"报价\"") << QByteArray("\"") + gbk(u"手机,\"\"报价\"\"") + "\"";
        // 0x5C (backslash) is a second byte of many GBK characters ("誠" is 0xD5 0x5C... in GBK "\xd5\x5c").
        QTest::newRow("a GBK pair ending in 0x5C is left alone") << QByteArray("\xd5\x5c") << QByteArray("\xd5\x5c");
        // What a spreadsheet would run as a formula is marked as text.
        QTest::newRow("= opens a formula") << QByteArray("=SUM(1,2)") << QByteArray("\"'=SUM(1,2)\"");
        // A marked field is quoted even when nothing in it asks for quotes, and the apostrophe
        // goes inside them: +1 is written as "'+1".
        QTest::newRow("+ opens a formula") << QByteArray("+1") << QByteArray("\"'+1\"");
        QTest::newRow("- opens a formula") << QByteArray("-1+1") << QByteArray("\"'-1+1\"");
        QTest::newRow("@ opens a formula") << QByteArray("@SUM(1)") << QByteArray("\"'@SUM(1)\"");
        // A leading TAB is enough for the mark, while a leading space is not, as the last row
        // shows.
        QTest::newRow("TAB before a formula") << QByteArray("\t=1+1") << QByteArray("\"'\t=1+1\"");
        QTest::newRow("CR before a formula") << QByteArray("\r=1+1") << QByteArray("\"'\r=1+1\"");
        // The apostrophe goes in once, at the front, and the field's own quotes are doubled as in
        // other fields.
        QTest::newRow("a formula's quotes doubled after the mark")
            << QByteArray("=HYPERLINK(\"http://x\",\"y\")") << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"");
        // The first byte decides. A sign further on does not bring the mark.
        QTest::newRow("= later in the field is plain text") << QByteArray("a=1") << QByteArray("a=1");
        QTest::newRow("a space before = is plain text") << QByteArray(" =1") << QByteArray(" =1");
    }
    void field()
    {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, written);
        QCOMPARE(CsvField(field), written);
    }

    void sourceFields_data()
    {
        QTest::addColumn<NumberSource>("source");
        QTest::addColumn<QByteArray>("fields");
        const qint64 at = localTime(2027, 1, 2, 9, 5, 7);
        // The fields start with a comma so that they can be put straight behind the number. Their
        // order is keyword, page, address, time.
        QTest::newRow("a plain keyword")
            << NumberSource{"phone", 2, Address, at} << ",phone,2," + Address + ",2027-01-02 09:05:07";
        QTest::newRow("a keyword with a comma, a quote and Chinese")
            << NumberSource{gbk(u"手机,\"报价\""), 1, Address, at}
            << ",\"" + gbk(u"手机,\"\"报价\"\"") + "\",1," + Address + ",2027-01-02 09:05:07";
        QTest::newRow("a keyword holding a line break stays in its row")
            << NumberSource{"a\r\nb", 3, Address, at} << ",\"a\r\nb\",3," + Address + ",2027-01-02 09:05:07";
        // An address is bytes as requested; bytes GBK has no character for
        // (0xFF, a lead byte without its second) are written as they are, not
        // turned into "?": the file gives back what the run asked for.
        QTest::newRow("an address with bytes GBK has no character for")
            << NumberSource{"k", 1, QByteArray("http://\xff\xfe.example/\x81?a,b"), at}
            << QByteArray(",k,1,\"http://\xff\xfe.example/\x81?a,b\",2027-01-02 09:05:07");
        // Four fields, each led by its comma, give four commas. The page of a default source is
        // left empty and not written as a number.
        QTest::newRow("a number without a source has four empty fields") << NumberSource{} << QByteArray(",,,,");
        // A time of 0 means that none is known, so the field stays empty instead of showing a date
        // in 1970.
        QTest::newRow("a time not known is an empty field")
            << NumberSource{"k", 76, Address, 0} << ",k,76," + Address + ",";
    }
    void sourceFields()
    {
        QFETCH(NumberSource, source);
        QFETCH(QByteArray, fields);
        QCOMPARE(ResultCsvSourceFields(source), fields);
    }

    void headerIsChineseInGbk()
    {
        // The bytes are spelled out and not built with gbk(), so an error in the conversion could
        // not hide by being on both sides. The header has no line break of its own; WriteResultCsv
        // adds it.
        QCOMPARE(ResultCsvHeader(), QByteArray("\xba\xc5\xc2\xeb,\xb9\xd8\xbc\xfc\xb4\xca,\xd2\xb3\xc2\xeb,\xcd\xf8\xd6\xb7,"
                                               "\xb7\xa2\xcf\xd6\xca\xb1\xbc\xe4"));
    }

    void fileHasHeaderAndOneRowANumberInListOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("结果.csv"));
        // A file already at the path must be replaced as a whole, with none of its old text left
        // before or after the rows.
        QVERIFY(writeBytes(path, "an older and much longer file\r\nwith two lines\r\n"));
        const qint64 at = localTime(2027, 1, 2, 23, 59, 59);
        const QByteArray second = "http://www.baidu.com/baidu?word=k&pn=10&cl=3";
        NumberSources sources;
        // The first argument is how many numbers in a row the source covers. The runs here are 1,
        // 2 and 1, so they account for the first four numbers, in order.
        sources.append(1, {}); // restored from an older journal
        // One entry serves rows two and three. The keyword needs quoting, so the rule for fields
        // is seen in a whole file too.
        sources.append(2, NumberSource{gbk(u"手机,\"报价\""), 2, second, at});
        // One second after 23:59:59 is midnight, so this row must show the next day's date.
        sources.append(1, NumberSource{"k2", 1, "http://h/?pn=0", at + 1});
        // The fifth row has no source at all (more numbers than sources).
        const QList<QByteArray> numbers{"13800000001", "15900000002", "15900000002", "18600000003", "17700000004"};
        // The number that occurs twice in the list gets two rows; writing the file does not merge
        // equal numbers.
        WriteResultCsv(path, numbers, sources);
        const QByteArray expected = ResultCsvHeader() + "\r\n"
                                    + "13800000001,,,,\r\n"
                                    + "15900000002,\"" + gbk(u"手机,\"\"报价\"\"") + "\",2," + second + ",2027-01-02 23:59:59\r\n"
                                    + "15900000002,\"" + gbk(u"手机,\"\"报价\"\"") + "\",2," + second + ",2027-01-02 23:59:59\r\n"
                                    + "18600000003,k2,1,http://h/?pn=0,2027-01-03 00:00:00\r\n"
                                    + "17700000004,,,,\r\n";
        QCOMPARE(fileBytes(path), expected);
    }

    void homesSplitIntoProvinceAndCity_data()
    {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("province");
        QTest::addColumn<QByteArray>("city");
        QTest::newRow("province and city") << gbk(u"江苏省常州市") << gbk(u"江苏省") << gbk(u"常州市");
        // The region's name has no suffix that would mark its end, so the split cannot rely on
        // finding one.
        QTest::newRow("autonomous region") << gbk(u"广西桂林市") << gbk(u"广西") << gbk(u"桂林市");
        QTest::newRow("prefecture of a region") << gbk(u"新疆伊犁哈萨克自治州") << gbk(u"新疆") << gbk(u"伊犁哈萨克自治州");
        // A municipality fills both columns with the same name.
        QTest::newRow("municipality is its own city") << gbk(u"北京市") << gbk(u"北京市") << gbk(u"北京市");
        // The short name is completed with its suffix, so both spellings of a municipality come
        // out in one form.
        QTest::newRow("municipality named short") << gbk(u"天津") << gbk(u"天津市") << gbk(u"天津市");
        // A home that names no province leaves both columns empty, and so does a status text such
        // as the one in the next row.
        QTest::newRow("country only") << gbk(u"中国") << QByteArray() << QByteArray();
        QTest::newRow("unassigned") << gbk(u"号段未分配") << QByteArray() << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    }
    void homesSplitIntoProvinceAndCity()
    {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, province);
        QFETCH(QByteArray, city);
        const HomeParts parts = SplitHome(home);
        // Splitting works on the text alone, so unlike the next test this one needs no check for
        // the library.
        QCOMPARE(parts.province, province);
        QCOMPARE(parts.city, city);
    }

    void homesStandBesideTheNumbers()
    {
        // The places and carriers expected below come from the library's data; without it there is
        // nothing to compare with.
        if (!NumberHome::available())
            QSKIP("built without libphonenumber");
        // With true the header gains three columns, province, city and carrier, between the number
        // and the keyword.
        QCOMPARE(ResultCsvHeader(true), gbk(u"号码,省份,城市,运营商,关键词,页码,网址,发现时间"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("homes.csv"));
        NumberSources sources;
        sources.append(1, NumberSource{"k", 1, "http://h/?pn=0", localTime(2027, 1, 2, 8, 0, 0)});
        // Two numbers without a source: their last four fields are empty, but the columns for the
        // home are still filled.
        sources.append(2, {});
        NumberHome homes;
        // A number not valid keeps its row, with the text the list shows.
        WriteResultCsv(path, {"13912345678", "14012345678", "13800138000"}, sources, &homes);
        // In the second row province and city are empty and the carrier column takes the status
        // text. The four commas after it are the empty source fields.
        QCOMPARE(fileBytes(path), ResultCsvHeader(true) + "\r\n"
                                      + "13912345678," + gbk(u"江苏省,常州市,中国移动")
                                      + ",k,1,http://h/?pn=0,2027-01-02 08:00:00\r\n"
                                      + "14012345678,,," + gbk(u"号段未分配") + ",,,,\r\n"
                                      + "13800138000," + gbk(u"北京市,北京市,中国移动") + ",,,,\r\n");
    }

    void emptyListIsTheHeaderAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.csv"));
        WriteResultCsv(path, QList<QByteArray>(), NumberSources());
        // The header ends with CR LF even when no row follows it.
        QCOMPARE(fileBytes(path), ResultCsvHeader() + "\r\n");
    }

    void unwritablePlaceRaisesAndWritesNothing()
    {
        QTemporaryDir dir;
        // The folder "missing" is never created, so the file cannot be opened for writing. The
        // error must name the full path as it was given.
        const QString path = dir.filePath(QStringLiteral("missing/out.csv"));
        QCOMPARE(failureOf([&] { WriteResultCsv(path, {"13800000001"}, NumberSources()); }),
                 QStringLiteral("Cannot create file ") + path);
    }
};

QTEST_GUILESS_MAIN(TestResultCsv)
#include "tst_resultcsv.moc"
