// The rules for a result page's text: lines, the next-page marker, the page limit.
#include "base/AnsiText.h"
#include "search/PageText.h"

#include <QTest>

using Lines = QList<QByteArray>;

// Qt Test runs a slot once for every row its _data partner adds: split with split_data, marker
// with marker_data, and so on. markerIsGbkNextPageCaption has no partner and runs once. The class
// needs its moc output included at the end of the file because Q_OBJECT stands in a .cpp.
class TestPageText : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void markerIsGbkNextPageCaption();
    void marker_data();
    void marker();
    void conversion_data();
    void conversion();
    void pageLimit_data();
    void pageLimit();
};

void TestPageText::split_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Lines>("lines");

    // Empty text gives an empty list, which is not the same as a list holding one empty line.
    QTest::newRow("empty text has no lines") << QByteArray() << Lines{};
    QTest::newRow("no CR LF is one line") << QByteArray("one line") << Lines{"one line"};
    QTest::newRow("lines cut at CR LF") << QByteArray("a\r\nb\r\nc") << Lines{"a", "b", "c"};
    QTest::newRow("final CR LF adds no line") << QByteArray("a\r\nb\r\n") << Lines{"a", "b"};
    // Four breaks end four lines: two empty ones, "a", and one more empty one. Nothing follows the
    // last break, so no fifth line appears.
    QTest::newRow("empty lines between breaks kept") << QByteArray("\r\n\r\na\r\n\r\n") << Lines{"", "", "a", ""};
    QTest::newRow("lone CR and lone LF stay in the line")
        << QByteArray("a\rb\nc\r\nd\n\re") << Lines{"a\rb\nc", "d\n\re"};
    // The first CR is followed by another CR, not by LF, so it is content. The break starts at the
    // second CR.
    QTest::newRow("CR before CR LF stays in the line") << QByteArray("a\r\r\nb") << Lines{"a\r", "b"};
    QTest::newRow("LF CR is not a break") << QByteArray("a\n\rb") << Lines{"a\n\rb"};
    // The 904 bytes past the limit are dropped. They do not become a line of their own, and
    // splitting goes on after the CR LF.
    QTest::newRow("5000-byte line cut to 4096")
        << (QByteArray(5000, 'x') + "\r\nnext") << Lines{QByteArray(4096, 'x'), "next"};
    QTest::newRow("last line cut to 4096 too") << QByteArray(4097, 'y') << Lines{QByteArray(4096, 'y')};
    // The limit is inclusive: 4096 bytes pass untouched, while 4097 in the row above lose one.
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
    // Three two-byte GBK characters and a one-byte bracket make 7 bytes. The lengths chosen in
    // marker_data rest on that size.
    QCOMPARE(nextPageMarker(), Ansi::fromUnicode(u"下一页>"));
}

void TestPageText::marker_data()
{
    // The text as the browser gives it; the rule meets it as GBK lines.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");

    const QString marker = QStringLiteral("下一页>");
    // After 4092 filler bytes only 4 bytes of the line's 4096 are left, which is two of the
    // caption's three characters. The cut line therefore no longer holds the marker.
    const QString x4092(4092, u'x');
    QTest::newRow("no lines") << QString() << false;
    QTest::newRow("marker alone on a line") << (u"a\r\n" + marker + u"\r\nb") << true;
    QTest::newRow("marker inside a longer line") << (u"<上一页 1 2 3 " + marker + u" 13900000001") << true;
    QTest::newRow("marker on the last line") << (u"a\r\nb\r\n" + marker) << true;
    QTest::newRow("marker split by a line break") << QStringLiteral("下一\r\n页>") << false;
    QTest::newRow("marker beyond the first 4096 bytes of its line") << (x4092 + marker) << false;
    // 4089 + 7 = 4096, so the bracket is the last byte that survives the cut.
    QTest::newRow("marker ending on byte 4096") << (QString(4089, u'x') + marker) << true;

    // Today's pages: "下一页 &gt;", whatever blanks stand before the bracket.
    QTest::newRow("space") << QStringLiteral("1 2 3 下一页 >") << true;
    QTest::newRow("several spaces") << QStringLiteral("下一页   >") << true;
    QTest::newRow("tab") << QStringLiteral("下一页\t>") << true;
    QTest::newRow("no-break space of &nbsp;") << QStringLiteral("下一页\u00A0>") << true;
    QTest::newRow("narrow no-break space") << QStringLiteral("下一页\u202F>") << true;
    QTest::newRow("ideographic space") << QStringLiteral("下一页\u3000>") << true;
    QTest::newRow("mixed blanks") << QStringLiteral("下一页 \u00A0\t\u3000 >") << true;
    // The full-width bracket takes two bytes in GBK, so it has to be matched as a pair, unlike the
    // ASCII one.
    QTest::newRow("full-width bracket") << QStringLiteral("下一页＞") << true;
    QTest::newRow("blank then full-width bracket") << QStringLiteral("下一页 ＞") << true;
    // The first caption is followed by another character instead of a bracket. The search must go
    // on to later captions in the same line and not give up there.
    QTest::newRow("first caption bare, a later one with its bracket")
        << QStringLiteral("下一页面 更多 下一页 >") << true;
    // 4088 filler bytes, 6 for the caption, one blank and one bracket make exactly 4096. With one
    // more filler byte, as in the next row, the bracket is cut off.
    QTest::newRow("blanks and bracket ending on byte 4096") << (QString(4088, u'x') + u"下一页 >") << true;
    QTest::newRow("bracket beyond byte 4096") << (QString(4089, u'x') + u"下一页 >") << false;

    QTest::newRow("caption without a bracket") << QStringLiteral("下一页") << false;
    QTest::newRow("caption then a blank, line ends") << QStringLiteral("下一页 ") << false;
    QTest::newRow("caption then other text") << QStringLiteral("下一页 共10页 >") << false;
    QTest::newRow("caption then a no-break space and text") << QStringLiteral("下一页\u00A0a>") << false;
    // Characters GBK lacks come out of the conversion as "?", so a "?" must not pass for a blank.
    QTest::newRow("caption then a question mark") << QStringLiteral("下一页?>") << false;
    // The bracket stands on the next line, and a run of blanks does not carry over a line break.
    QTest::newRow("blanks then a line break") << QStringLiteral("下一页 \r\n>") << false;
    QTest::newRow("other bracket") << QStringLiteral("下一页 》") << false;
    QTest::newRow("less-than sign") << QStringLiteral("下一页 <") << false;
    // The conversion drops both zero-width spaces, so the rule meets the caption, a blank and then
    // "x", which ends the run before any bracket.
    QTest::newRow("zero-width space is not a blank") << QStringLiteral("下一页\u200B\u200B x>") << false;
    // GBK's punctuation shares the ideographic space's first byte (A1 A1):
    // "、" is A1 A2, and no blank.
    QTest::newRow("enumeration comma is not a blank") << QStringLiteral("下一页、>") << false;
    // A1 A1 is followed by A1 A2 here. Blanks must be compared as whole pairs, or the shared first
    // byte would let the comma through.
    QTest::newRow("ideographic space, then an enumeration comma") << QStringLiteral("下一页\u3000、>") << false;
    QTest::newRow("middle dot is not a blank") << QStringLiteral("下一页·>") << false;
}

void TestPageText::marker()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    // Conversion comes first because the 4096 limit counts GBK bytes, not characters of the
    // QString.
    QCOMPARE(containsNextPageMarker(splitPageText(pageTextToAnsi(text))), found);
}

void TestPageText::conversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("no-break space as a space") << QStringLiteral("a\u00A0b") << QByteArray("a b");
    // Every space becomes one of its own; a run is not folded into a single space.
    QTest::newRow("en and thin spaces as spaces") << QStringLiteral("\u2002\u2009") << QByteArray("  ");
    QTest::newRow("en quad, first of the space range") << QStringLiteral("a\u2000b") << QByteArray("a b");
    QTest::newRow("hair space, last of the space range") << QStringLiteral("a\u200Ab") << QByteArray("a b");
    QTest::newRow("medium mathematical space as a space") << QStringLiteral("a\u205Fb") << QByteArray("a b");
    QTest::newRow("zero-width space, just past the range, dropped") << QStringLiteral("a\u200Bb") << QByteArray("ab");
    QTest::newRow("ideographic space kept") << QStringLiteral("\u3000") << QByteArray("\xA1\xA1");
    // The emoji is two UTF-16 units but gives one "?". The euro sign is not lost: it has the
    // single byte 0x80.
    QTest::newRow("other characters GBK lacks as ?") << QStringLiteral("\U0001F600\u20AC") << QByteArray("?\x80");
    // The blanks on both sides survive as spaces, so the digits stay apart from whatever text
    // stands next to them.
    QTest::newRow("number beside a no-break space")
        << QStringLiteral("\u00A013900000001\u00A0") << QByteArray(" 13900000001 ");
}

void TestPageText::conversion()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(pageTextToAnsi(text), bytes);
}

void TestPageText::pageLimit_data()
{
    QTest::addColumn<qint32>("pageOffset");
    QTest::addColumn<qint32>("maxPages");
    QTest::addColumn<bool>("reached");

    QTest::newRow("one page: reached after the first") << 10 << 1 << true;
    QTest::newRow("one page: not before it") << 0 << 1 << false;
    // An offset grows by 10 a page, so 76 pages end at 760: 750 is still inside, and 760 itself
    // counts as reached.
    QTest::newRow("76 pages: offset 10") << 10 << 76 << false;
    QTest::newRow("76 pages: offset 750") << 750 << 76 << false;
    QTest::newRow("76 pages: offset 760") << 760 << 76 << true;
    QTest::newRow("76 pages: beyond") << 770 << 76 << true;
    // 300000000 * 10 is 3000000000, above the 32-bit maximum of 2147483647. Wrapped, it would turn
    // negative and the offset would wrongly count as past the limit.
    QTest::newRow("page count too large to multiply in 32 bits") << 2000000000 << 300000000 << false;
}

void TestPageText::pageLimit()
{
    QFETCH(qint32, pageOffset);
    QFETCH(qint32, maxPages);
    QFETCH(bool, reached);
    // Both arguments are plain values, so the rule can be checked without a page or a running
    // search.
    QCOMPARE(pageLimitReached(pageOffset, maxPages), reached);
}

QTEST_GUILESS_MAIN(TestPageText)
#include "tst_pagetext.moc"
