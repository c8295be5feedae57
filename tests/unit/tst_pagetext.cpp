// The rules for a result page's text: lines, the next-page marker, the page limit.
#include "platform/AnsiText.h"
#include "search/PageText.h"

#include <QTest>

using Lines = QList<QByteArray>;

class TestPageText : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void markerIsGbkNextPageCaption();
    void marker_data();
    void marker();
    void pageLimit_data();
    void pageLimit();
};

void TestPageText::split_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Lines>("lines");

    QTest::newRow("empty text has no lines") << QByteArray() << Lines{};
    QTest::newRow("no CR LF is one line") << QByteArray("one line") << Lines{"one line"};
    QTest::newRow("lines cut at CR LF") << QByteArray("a\r\nb\r\nc") << Lines{"a", "b", "c"};
    QTest::newRow("final CR LF adds no line") << QByteArray("a\r\nb\r\n") << Lines{"a", "b"};
    QTest::newRow("empty lines between breaks kept") << QByteArray("\r\n\r\na\r\n\r\n") << Lines{"", "", "a", ""};
    QTest::newRow("lone CR and lone LF stay in the line")
        << QByteArray("a\rb\nc\r\nd\n\re") << Lines{"a\rb\nc", "d\n\re"};
    QTest::newRow("CR before CR LF stays in the line") << QByteArray("a\r\r\nb") << Lines{"a\r", "b"};
    QTest::newRow("LF CR is not a break") << QByteArray("a\n\rb") << Lines{"a\n\rb"};
    QTest::newRow("5000-byte line cut to 4096")
        << (QByteArray(5000, 'x') + "\r\nnext") << Lines{QByteArray(4096, 'x'), "next"};
    QTest::newRow("last line cut to 4096 too") << QByteArray(4097, 'y') << Lines{QByteArray(4096, 'y')};
    QTest::newRow("4096-byte line kept whole") << QByteArray(4096, 'z') << Lines{QByteArray(4096, 'z')};
}

void TestPageText::split()
{
    QFETCH(QByteArray, text);
    QFETCH(Lines, lines);
    QCOMPARE(splitPageText(text), lines);
}

void TestPageText::markerIsGbkNextPageCaption()
{
    QCOMPARE(nextPageMarker(), Ansi::fromUnicode(u"下一页>"));
}

void TestPageText::marker_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("found");

    const QByteArray marker = Ansi::fromUnicode(u"下一页>");
    QTest::newRow("no lines") << QByteArray() << false;
    QTest::newRow("marker alone on a line") << QByteArray("a\r\n" + marker + "\r\nb") << true;
    QTest::newRow("marker inside a longer line")
        << (Ansi::fromUnicode(u"<上一页 1 2 3 ") + marker + " 13900000001") << true;
    QTest::newRow("marker on the last line") << QByteArray("a\r\nb\r\n" + marker) << true;
    QTest::newRow("caption without the angle bracket") << Ansi::fromUnicode(u"下一页 >") << false;
    QTest::newRow("marker split by a line break")
        << (marker.left(4) + "\r\n" + marker.mid(4)) << false;
    QTest::newRow("marker beyond the first 4096 bytes of its line")
        << (QByteArray(4092, 'x') + marker) << false;
    QTest::newRow("marker ending on byte 4096") << (QByteArray(4089, 'x') + marker) << true;
}

void TestPageText::marker()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, found);
    QCOMPARE(containsNextPageMarker(splitPageText(text)), found);
}

void TestPageText::pageLimit_data()
{
    QTest::addColumn<qint32>("pageOffset");
    QTest::addColumn<qint32>("maxPages");
    QTest::addColumn<bool>("reached");

    QTest::newRow("one page: reached after the first") << 10 << 1 << true;
    QTest::newRow("one page: not before it") << 0 << 1 << false;
    QTest::newRow("76 pages: offset 10") << 10 << 76 << false;
    QTest::newRow("76 pages: offset 750") << 750 << 76 << false;
    QTest::newRow("76 pages: offset 760") << 760 << 76 << true;
    QTest::newRow("76 pages: beyond") << 770 << 76 << true;
    QTest::newRow("page count too large to multiply in 32 bits") << 2000000000 << 300000000 << false;
}

void TestPageText::pageLimit()
{
    QFETCH(qint32, pageOffset);
    QFETCH(qint32, maxPages);
    QFETCH(bool, reached);
    QCOMPARE(pageLimitReached(pageOffset, maxPages), reached);
}

QTEST_GUILESS_MAIN(TestPageText)
#include "tst_pagetext.moc"
