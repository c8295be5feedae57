/*
 * Checks how a keyword becomes a request address, and how the text of a start position becomes a
 * number. Keywords are handled as GBK bytes: SearchWord has to trim them, hold them to 512 bytes
 * without splitting a character, and then encode them as UrlEncodeKeyword does. MakeBaseUrl sets
 * the encoded word into an address that ends in "pn=", and MakePageUrl adds the offset and the
 * tail, so one base serves all pages of a keyword. ParseStartPosition stands apart from that path
 * and answers with an optional, empty for text it refuses. The tests share no state.
 */
#include "base/AnsiText.h"
#include "search/RequestUrl.h"
#include "search/StartPosition.h"

#include <QTest>

class TestRequestUrl : public QObject
{
    Q_OBJECT

private slots:
    void encodesKeywordBytes_data()
    {
        QTest::addColumn<QByteArray>("keyword");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("chinese and space") << Ansi::fromUnicode(u"手机 13") << QByteArray("%CA%D6%BB%FA+13");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("letters and digits stay") << QByteArray("AZaz09") << QByteArray("AZaz09");
        // Stricter than URLs require: apart from letters and digits, bytes are written as % and
        // two hex digits, and a space as "+".
        QTest::newRow("unreserved punctuation is encoded too") << QByteArray("-._*~") << QByteArray("%2D%2E%5F%2A%7E");
        QTest::newRow("slash, the byte before 0") << QByteArray("a/b") << QByteArray("a%2Fb");
        QTest::newRow("reserved characters") << QByteArray("a&b=c+d%") << QByteArray("a%26b%3Dc%2Bd%25");
        QTest::newRow("control bytes") << QByteArray("\t\r\n\x01", 4) << QByteArray("%09%0D%0A%01");
        QTest::newRow("high bytes upper-case hex") << QByteArray("\xff\x80\xd6") << QByteArray("%FF%80%D6");
        QTest::newRow("only spaces") << QByteArray("   ") << QByteArray("+++");
    }
    void encodesKeywordBytes()
    {
        QFETCH(QByteArray, keyword);
        QFETCH(QByteArray, encoded);
        QCOMPARE(UrlEncodeKeyword(keyword), encoded);
    }

    void trimsBytesUpToSpace_data()
    {
        QTest::addColumn<QByteArray>("keyword");
        QTest::addColumn<QByteArray>("trimmed");
        QTest::newRow("spaces and tabs") << QByteArray(" \t广州 服装\r\n") << QByteArray("广州 服装");
        // The literal is written in pieces because a hex escape takes in every hex digit after it:
        // "\x1fab" would be read as one escape. Byte 7F lies above the space, so it stays.
        QTest::newRow("control bytes") << QByteArray("\x01\x1f" "ab" "\x7f", 5) << QByteArray("ab\x7f");
        QTest::newRow("only blanks") << QByteArray(" \t ") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("inner space stays") << QByteArray("a b") << QByteArray("a b");
        // Bytes have to be compared as unsigned. In a signed char the first byte, CA, is -54,
        // which is below the space, and the character would be trimmed away.
        QTest::newRow("chinese bytes are not blanks") << Ansi::fromUnicode(u"手机") << Ansi::fromUnicode(u"手机");
        QTest::newRow("the byte above the blank stays in front") << QByteArray("!ab") << QByteArray("!ab");
        QTest::newRow("the byte above the blank stays at the end") << QByteArray("ab!") << QByteArray("ab!");
        QTest::newRow("trailing blank") << QByteArray("ab ") << QByteArray("ab");
    }
    void trimsBytesUpToSpace()
    {
        QFETCH(QByteArray, keyword);
        QFETCH(QByteArray, trimmed);
        QCOMPARE(TrimKeyword(keyword), trimmed);
    }

    void searchWordIsHeldToWholeCharacters_data()
    {
        const QByteArray han = Ansi::fromUnicode(u"手"); // two bytes
        const QByteArray a511(511, 'a');
        QTest::addColumn<QByteArray>("keyword");
        QTest::addColumn<QByteArray>("carried"); // the bytes the request carries, before encoding
        QTest::newRow("short keyword whole") << Ansi::fromUnicode(u" 手机 13 ") << Ansi::fromUnicode(u"手机 13");
        QTest::newRow("at the limit") << QByteArray(512, 'a') << QByteArray(512, 'a');
        QTest::newRow("one byte over") << QByteArray(513, 'a') << QByteArray(512, 'a');
        QTest::newRow("character that fits") << QByteArray(510, 'a') + han + "b" << QByteArray(510, 'a') + han;
        // 511 + 2 = 513 bytes, so the limit falls between the two bytes of the character. It is
        // dropped whole and 511 bytes remain.
        QTest::newRow("character that would be split") << a511 + han << a511;
        // The lowest and the highest lead byte.
        QTest::newRow("character with lead byte 81 that would be split") << a511 + "\x81\x40" << a511;
        // FE can be a lead byte or a second byte, so the byte at the cut does not tell by itself
        // whether a character is split; that depends on the characters before it.
        QTest::newRow("character with lead byte FE that would be split") << a511 + "\xFE\xFE" << a511;
        QTest::newRow("chinese only") << han.repeated(300) << han.repeated(256);
        // The order matters: cut first, the 512 bytes kept would all be spaces, and trimming them
        // would leave an empty word.
        QTest::newRow("blanks trimmed before the cut") << QByteArray(600, ' ') + "ab" + QByteArray(600, ' ')
                                                       << QByteArray("ab");
        QTest::newRow("lone lead byte at the end") << QByteArray("ab\xd6") << QByteArray("ab\xd6");
    }
    void searchWordIsHeldToWholeCharacters()
    {
        QFETCH(QByteArray, keyword);
        QFETCH(QByteArray, carried);
        QCOMPARE(SearchWord(keyword), UrlEncodeKeyword(carried));
    }

    void aHugeKeywordGivesAShortAddress()
    {
        // One 20 MB line of Chinese: the address is built from its first 256
        // characters only.
        const QByteArray keyword = Ansi::fromUnicode(u"手机").repeated(5 * 1024 * 1024);
        const QByteArray url = MakePageUrl(MakeBaseUrl("www.baidu.com", SearchWord(keyword)), 750);
        // The limit applies before encoding: 512 bytes of Chinese become 1536 characters, three
        // for each byte, and the fixed parts of the address still fit under this bound.
        QVERIFY2(url.size() <= 2083, QByteArray::number(url.size()).constData());
        QVERIFY(url.endsWith("%CA%D6%BB%FA&pn=750&cl=3"));
    }

    void buildsPageAddresses()
    {
        const QByteArray base = MakeBaseUrl("www.baidu.com", UrlEncodeKeyword(Ansi::fromUnicode(u"手机 13")));
        QCOMPARE(base, QByteArray("http://www.baidu.com/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=%CA%D6%BB%FA+13&pn="));
        QCOMPARE(MakePageUrl(base, 0), base + "0&cl=3");
        QCOMPARE(MakePageUrl(base, 750), base + "750&cl=3");
        QCOMPARE(MakeBaseUrl("127.0.0.1:8080", ""), QByteArray("http://127.0.0.1:8080/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=&pn="));
    }

    void convertsStartPosition_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("zero") << QByteArray("0") << true << 0;
        QTest::newRow("plain") << QByteArray("37") << true << 37;
        QTest::newRow("leading spaces") << QByteArray("   12") << true << 12;
        QTest::newRow("plus") << QByteArray("+12") << true << 12;
        QTest::newRow("negative") << QByteArray("-5") << true << -5;
        QTest::newRow("dollar hex") << QByteArray("$1F") << true << 31;
        QTest::newRow("0x hex") << QByteArray("0x10") << true << 16;
        QTest::newRow("0X hex") << QByteArray("0X10") << true << 16;
        QTest::newRow("x hex") << QByteArray("x10") << true << 16;
        QTest::newRow("X hex") << QByteArray("Xff") << true << 255;
        QTest::newRow("hex digits 9, a and A") << QByteArray("$9aA") << true << 0x9AA;
        QTest::newRow("decimal digit 9") << QByteArray("19") << true << 19;
        QTest::newRow("signed hex") << QByteArray("-$10") << true << -16;
        // Hex digits are taken as a 32-bit pattern, so the top bit gives a negative number.
        // Decimal text is held to the signed range instead, and 2147483648 is refused.
        QTest::newRow("hex 32-bit pattern") << QByteArray("$FFFFFFFF") << true << -1;
        // Nine digits, yet valid: leading zeros must not count towards the length that makes
        // "$1FFFFFFFF" too long.
        QTest::newRow("hex leading zeros") << QByteArray("$000000001") << true << 1;
        QTest::newRow("largest") << QByteArray("2147483647") << true << 2147483647;
        QTest::newRow("smallest") << QByteArray("-2147483648") << true << int(-2147483647 - 1);
        QTest::newRow("too large") << QByteArray("2147483648") << false << 0;
        QTest::newRow("far too large") << QByteArray("99999999999") << false << 0;
        // Cut to 32 bits this number is 0, a valid position, so overflow has to be noticed while
        // the digits are read.
        QTest::newRow("2 to the 32nd, not 0") << QByteArray("4294967296") << false << 0;
        QTest::newRow("hex too long") << QByteArray("$1FFFFFFFF") << false << 0;
        QTest::newRow("trailing space") << QByteArray("12 ") << false << 0;
        QTest::newRow("letters") << QByteArray("abc") << false << 0;
        QTest::newRow("empty") << QByteArray("") << false << 0;
        QTest::newRow("only spaces") << QByteArray("  ") << false << 0;
        QTest::newRow("sign alone") << QByteArray("-") << false << 0;
        QTest::newRow("prefix alone") << QByteArray("0x") << false << 0;
        QTest::newRow("dollar alone") << QByteArray("$") << false << 0;
        QTest::newRow("bad hex digit") << QByteArray("$1G") << false << 0;
        QTest::newRow("decimal point") << QByteArray("1.5") << false << 0;
        QTest::newRow("full-width digit") << Ansi::fromUnicode(u"１") << false << 0;
        QTest::newRow("tab is not a space") << QByteArray("\t1") << false << 0;
    }
    void convertsStartPosition()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        const auto parsed = ParseStartPosition(text);
        QCOMPARE(parsed.has_value(), valid);
        // In the refused rows the 0 under "value" only fills the column. The optional is empty
        // there and must not be dereferenced.
        if (valid)
            QCOMPARE(*parsed, value);
    }
};

QTEST_GUILESS_MAIN(TestRequestUrl)
#include "tst_requesturl.moc"
