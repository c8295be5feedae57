// Where each row of the list was found: rows in runs, a page a run, each
// giving back the source it was appended with, whatever it shares.
#include "files/NumberSources.h"

#include "search/RequestUrl.h"

#include <QDateTime>
#include <QTest>

namespace {
QByteArray pageUrl(const QByteArray &word, qint32 pn)
{
    return "http://www.baidu.com/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=" + word + "&pn=" + QByteArray::number(pn) + "&cl=3";
}
NumberSource page(const QByteArray &keyword, qint32 number, qint64 at = 1800000000)
{
    return NumberSource{keyword, number, pageUrl(keyword, (number - 1) * 10), at};
}
} // namespace

using Sources = QList<NumberSource>;
Q_DECLARE_METATYPE(NumberSource)

class TestNumberSources : public QObject
{
    Q_OBJECT

private slots:
    // Each entry of `appended` is one page (two rows); the rows give back
    // their page's source, exactly.
    void rowsGiveBackTheirSource_data()
    {
        QTest::addColumn<Sources>("appended");
        QTest::newRow("the pages of one keyword") << Sources{page("k", 1), page("k", 2), page("k", 76)};
        QTest::newRow("keyword after keyword") << Sources{page("a", 1), page("b", 1), page("a", 2)};
        QTest::newRow("the same keyword on another host")
            << Sources{page("k", 1), NumberSource{"k", 2, "http://127.0.0.1:8080/baidu?word=k&pn=10&cl=3", 5}};
        QTest::newRow("an address without its offset")
            << Sources{NumberSource{"k", 3, "http://h/check?x=1", 5}, NumberSource{"k", 4, "http://h/check?x=1", 6}};
        QTest::newRow("offset digits elsewhere in the address")
            << Sources{NumberSource{"k", 2, "http://h/?pn=100&x=pn=10&pn=1000", 5},
                       NumberSource{"k", 2, "http://h/?pn=10&word=10", 5}};
        QTest::newRow("pn=10 inside pn=100 comes back as it was")
            << Sources{NumberSource{"k", 2, "http://h/?pn=100", 5}, NumberSource{"k", 11, "http://h/?pn=100", 5}};
        QTest::newRow("an address that is the offset alone") << Sources{NumberSource{"k", 1, "pn=0", 5}};
        QTest::newRow("no source between known ones") << Sources{page("k", 1), NumberSource{}, page("k", 2)};
        QTest::newRow("a keyword of Chinese, spaces and punctuation")
            << Sources{NumberSource{"\xca\xd6\xbb\xfa 13-_.~*", 1,
                                    pageUrl("%CA%D6%BB%FA+13%2D%5F%2E%7E%2A", 0), 5},
                       NumberSource{"\xca\xd6\xbb\xfa 13-_.~*", 2, pageUrl("%CA%D6%BB%FA+13%2D%5F%2E%7E%2A", 10), 5}};
        QTest::newRow("a word encoded another way is kept as it is")
            << Sources{NumberSource{"\xca\xd6", 1, pageUrl("%ca%d6", 0), 5}, NumberSource{"\xca\xd6", 2, pageUrl("%ca%d6", 10), 5}};
        QTest::newRow("a word that is not the keyword") << Sources{NumberSource{"k", 1, pageUrl("other", 0), 5}};
        QTest::newRow("an empty keyword") << Sources{NumberSource{"", 1, pageUrl("", 0), 5}, NumberSource{"", 2, pageUrl("", 10), 5}};
        QTest::newRow("hosts taking turns")
            << Sources{page("k", 1), NumberSource{"k", 2, "http://127.0.0.1:9/baidu?word=k&pn=10&cl=3", 5}, page("k", 3)};
        QTest::newRow("an offset without a key before it") << Sources{NumberSource{"k", 2, "10", 5}};
        QTest::newRow("a keyword with tabs and GBK")
            << Sources{page("\xca\xd6\t\xbb\xfa", 1), page("\xca\xd6\t\xbb\xfa", 2)};
        QTest::newRow("two keywords at one address")
            << Sources{NumberSource{"a", 3, "http://h/check?x=1", 5}, NumberSource{"b", 3, "http://h/check?x=1", 5}};
        QTest::newRow("the next page with another tail")
            << Sources{NumberSource{"k", 1, "http://h/s?wd=k&pn=0&cl=4", 5}, NumberSource{"k", 2, "http://h/s?wd=k&pn=10&cl=3", 5}};
        QTest::newRow("a new keyword with another tail")
            << Sources{NumberSource{"a", 1, "http://h/s?wd=a&pn=0", 5}, NumberSource{"b", 1, "http://h/s?wd=b&pn=0&cl=3", 5}};
        QTest::newRow("page 2 at an address saying pn=20")
            << Sources{NumberSource{"k", 1, "http://h/s?wd=k&pn=0", 5}, NumberSource{"k", 2, "http://h/s?wd=k&pn=20", 5}};
        QTest::newRow("the same page read again later") << Sources{page("k", 1, 5), page("k", 1, 6)};
        QTest::newRow("a keyword longer than a piece of kept text")
            << Sources{page("k", 1), NumberSource{QByteArray(100 * 1024, 'x'), 1, "http://h/check", 5}, page("k", 2)};
    }
    void rowsGiveBackTheirSource()
    {
        QFETCH(Sources, appended);
        NumberSources sources;
        for (const NumberSource &source : appended)
            sources.append(2, source);
        QCOMPARE(sources.rowCount(), qint32(2 * appended.size()));
        for (qint32 row = 0; row < sources.rowCount(); ++row)
            QCOMPARE(sources.at(row), appended[row / 2]);
        QCOMPARE(sources.at(-1), NumberSource());
        QCOMPARE(sources.at(sources.rowCount()), NumberSource());

        // A copy (what 保存 writes from) gives back the same after the
        // list's own is emptied, and goes on taking pages as the list does.
        NumberSources copied = sources.copy();
        const qint32 runs = sources.runCount();
        const qsizetype kept = sources.keptTextBytes();
        sources.clear();
        QCOMPARE(copied.rowCount(), qint32(2 * appended.size()));
        QCOMPARE(copied.runCount(), runs);
        QCOMPARE(copied.keptTextBytes(), kept);
        for (qint32 row = 0; row < copied.rowCount(); ++row)
            QCOMPARE(copied.at(row), appended[row / 2]);
        copied.append(1, appended.last());
        copied.append(1, NumberSource{"new", 1, "http://h/?pn=0", 7});
        QCOMPARE(copied.at(copied.rowCount() - 2), appended.last());
        QCOMPARE(copied.at(copied.rowCount() - 1), (NumberSource{"new", 1, "http://h/?pn=0", 7}));
    }

    // The addresses the program asks for cost nothing beyond their
    // keywords: their common part is shared, their word derived from the
    // keyword. Should the request encoding change, this says so before a
    // long run's memory does.
    void theProgramsOwnAddressesCostOnlyTheirKeywords()
    {
        QList<QByteArray> keywords{"\xca\xd6\xbb\xfa 13", "abc XYZ 09", "-._~*!'();:@&=+$,/?#[]%", "", "\x01\x1f\x7f\x80\xff"};
        QByteArray every;
        for (int b = 1; b < 256; ++b)
            every.append(char(b));
        keywords.append(every);
        NumberSources sources;
        qsizetype keywordBytes = 0;
        for (const QByteArray &keyword : keywords) {
            const QByteArray base = MakeBaseUrl("127.0.0.1:8080", UrlEncodeKeyword(keyword));
            for (qint32 page = 1; page <= 3; ++page)
                sources.append(1, NumberSource{keyword, page, MakePageUrl(base, (page - 1) * 10), 5});
            keywordBytes += keyword.size();
        }
        QCOMPARE(sources.keptTextBytes(), keywordBytes);
        for (qint32 row = 0; row < sources.rowCount(); ++row) {
            const QByteArray &keyword = keywords[row / 3];
            QCOMPARE(sources.at(row).address, MakePageUrl(MakeBaseUrl("127.0.0.1:8080", UrlEncodeKeyword(keyword)), row % 3 * 10));
        }
    }

    void aPageIsOneRunAndRunsCoverTheRows()
    {
        NumberSources sources;
        sources.append(3, page("k", 1));
        sources.append(0, page("k", 9)); // a page without new numbers adds nothing
        sources.append(1, page("k", 2));
        sources.append(2, page("k", 2)); // read again in the same second: the same run
        sources.lengthenLast(1);
        QCOMPARE(sources.runCount(), 2);
        QCOMPARE(sources.runOf(0), 0);
        QCOMPARE(sources.runOf(2), 0);
        QCOMPARE(sources.runOf(3), 1);
        QCOMPARE(sources.runOf(6), 1);
        QCOMPARE(sources.runEndRow(0), 3);
        QCOMPARE(sources.runEndRow(1), 7);
        QCOMPARE(sources.at(6), page("k", 2));
        sources.clear();
        QCOMPARE(sources.rowCount(), 0);
        QCOMPARE(sources.at(0), NumberSource());
        sources.append(1, page("x", 1));
        QCOMPARE(sources.at(0), page("x", 1));
    }

    // Seconds since 1970 are kept in 32 bits; a later time is not known
    // rather than some time in 1970.
    void aTimePast2106IsNotKnown()
    {
        NumberSources sources;
        sources.append(1, page("k", 1, (qint64(1) << 32) + 5));
        QCOMPARE(sources.at(0), page("k", 1, 0));
    }

    void foundTime_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a time") << QByteArray("2027-01-02 09:05:07") << true;
        QTest::newRow("midnight") << QByteArray("2027-12-31 00:00:00") << true;
        QTest::newRow("no such day") << QByteArray("2027-02-30 09:05:07") << false;
        QTest::newRow("cut short") << QByteArray("2027-01-02 09:05") << false;
        QTest::newRow("an hour past 23") << QByteArray("2027-01-02 24:05:07") << false;
        QTest::newRow("a letter for a digit") << QByteArray("2027-01-0x 09:05:07") << false;
        QTest::newRow("a sign for a digit") << QByteArray("+027-01-02 09:05:07") << false;
        QTest::newRow("other separators") << QByteArray("2027/01/02T09:05:07") << false;
        QTest::newRow("a T between date and time") << QByteArray("2027-01-04T10:11:12") << false;
        QTest::newRow("a byte after the seconds") << QByteArray("2027-01-04 10:11:12x") << false;
        QTest::newRow("a colon for a digit") << QByteArray("2027-01-04 10:11:1:") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("words") << QByteArray("yesterday at noon!!") << false;
    }
    void foundTime()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        const qint64 at = ParseFoundTime(text);
        QCOMPARE(at != 0, valid);
        if (valid)
            QCOMPARE(FoundTimeText(at), text);
        QCOMPARE(FoundTimeText(0), QByteArray());
    }

    void theHourCounts()
    {
        const qint64 ten = ParseFoundTime("2027-01-04 10:11:12");
        QCOMPARE(ParseFoundTime("2027-01-04 12:11:12") - ten, qint64(7200));
        QCOMPARE(ParseFoundTime("2027-01-04 10:11:13") - ten, qint64(1));
    }
};

QTEST_GUILESS_MAIN(TestNumberSources)
#include "tst_numbersources.moc"
