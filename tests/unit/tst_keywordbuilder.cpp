// The keyword list builder's rules: the lines of a box and the cross product
// of category words and search markers.
#include "base/AnsiText.h"
#include "files/KeywordBuilder.h"

#include "support/Files.h"

#include <QTest>

namespace {
// Checks how two boxes of text become a keyword list. BoxLines cuts each box at its CR LF pairs,
// and BuildKeywordList writes each word with each marker as word, space, marker, CR LF, without
// trimming. KeywordListSize gives the size such a list would have, and building is refused past a
// bound on lines or on bytes. The tests try the cutting, the product, both bounds from either
// side, and a built list read back as a box.
QByteArray gbk(const char16_t *text) { return Ansi::fromUnicode(QStringView(text)); }
}

class TestKeywordBuilder : public QObject
{
    Q_OBJECT

private slots:
    void boxLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("empty box has no lines") << QByteArray() << QList<QByteArray>{};
        QTest::newRow("one line without a break") << QByteArray("a") << QList<QByteArray>{"a"};
        // CR LF ends a line rather than parting two, so nothing follows the last one. For the same
        // reason a break alone, two rows below, is one empty line and not two.
        QTest::newRow("final break adds no empty line") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
        QTest::newRow("empty line between two is an empty word")
            << QByteArray("a\r\n\r\nb") << QList<QByteArray>{"a", "", "b"};
        QTest::newRow("a break alone is one empty word") << QByteArray("\r\n") << QList<QByteArray>{""};
        QTest::newRow("two final breaks: one empty word") << QByteArray("a\r\n\r\n") << QList<QByteArray>{"a", ""};
        QTest::newRow("blanks are kept") << QByteArray(" a \r\n ") << QList<QByteArray>{" a ", " "};
        // Only the pair breaks a line; a CR or an LF by itself stays inside the word.
        QTest::newRow("lone CR and LF are content") << QByteArray("a\rb\nc") << QList<QByteArray>{"a\rb\nc"};
        // The second byte of a GBK character is never below 0x40, so neither CR nor LF can turn up
        // inside a character.
        QTest::newRow("GBK bytes are not split")
            << gbk(u"广州 服装\r\n手机：") << QList<QByteArray>{gbk(u"广州 服装"), gbk(u"手机：")};
    }

    void boxLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, lines);
        QCOMPARE(BoxLines(text), lines);
    }

    void crossProduct_data()
    {
        QTest::addColumn<QByteArray>("words");
        QTest::addColumn<QByteArray>("markers");
        QTest::addColumn<QByteArray>("list");

        QTest::newRow("the dialog's first contents")
            << gbk(u"广州 服装\r\n广州 服饰\r\n广州 制衣\r\n广州 时装") << gbk(u"手机：")
            << gbk(u"广州 服装 手机：\r\n广州 服饰 手机：\r\n广州 制衣 手机：\r\n广州 时装 手机：\r\n");
        QTest::newRow("three words by two markers, grouped by word")
            << QByteArray("w1\r\nw2\r\nw3") << QByteArray("m1\r\nm2")
            << QByteArray("w1 m1\r\nw1 m2\r\nw2 m1\r\nw2 m2\r\nw3 m1\r\nw3 m2\r\n");
        QTest::newRow("no words") << QByteArray() << QByteArray("m") << QByteArray();
        QTest::newRow("no markers") << QByteArray("w") << QByteArray() << QByteArray();
        QTest::newRow("final break after the last word adds no word")
            << QByteArray("a\r\nb\r\n") << QByteArray("m") << QByteArray("a m\r\nb m\r\n");
        // The empty marker still gets its line, \"w\" and the space, so the count stays words
        // times markers.
        QTest::newRow("empty marker between two gives lines ending in a space")
            << QByteArray("w") << QByteArray("m1\r\n\r\nm2") << QByteArray("w m1\r\nw \r\nw m2\r\n");
        QTest::newRow("empty word gives lines beginning with the space")
            << QByteArray("\r\nw") << QByteArray("m") << QByteArray(" m\r\nw m\r\n");
        // The blank after w, the joining space and the blank before m make three spaces in a row.
        QTest::newRow("nothing trimmed") << QByteArray(" w ") << QByteArray(" m ") << QByteArray(" w   m \r\n");
        const QByteArray longWord = gbk(u"广州市白云区三元里大道服装批发市场女装连衣裙");
        QTest::newRow("a word longer than its box is one word")
            << longWord + "\r\nb" << gbk(u"手机：")
            << longWord + gbk(u" 手机：\r\nb 手机：\r\n");
    }

    void crossProduct()
    {
        QFETCH(QByteArray, words);
        QFETCH(QByteArray, markers);
        QFETCH(QByteArray, list);
        // Both texts go through BoxLines first, so these rows also cover how an empty box or a
        // final break acts on the product.
        QCOMPARE(BuildKeywordList(BoxLines(words), BoxLines(markers)), list);
    }

    // A list past the bound is not made, whatever its shape: the message
    // says how many lines it would have had.
    void listPastTheBoundIsRefused_data()
    {
        QTest::addColumn<QList<QByteArray>>("words");
        QTest::addColumn<QList<QByteArray>>("markers");
        QTest::addColumn<qint64>("lines");
        QTest::addColumn<qint64>("bytes");
        // A line is the word, a space, the one-byte marker and CR LF, hence 4 bytes over the word:
        // 1048580 bytes, 300 times.
        QTest::newRow("one long word, many markers")
            << QList<QByteArray>{QByteArray(1 << 20, 'w')} << QList<QByteArray>(300, "m") << qint64(300)
            << qint64(300) * ((1 << 20) + 4);
        // Neither input is large in itself; 9000 times 5000 gives the 45000000 lines, each of
        // 4+1+4+2 = 11 bytes.
        QTest::newRow("many short words by many markers")
            << QList<QByteArray>(9000, "word") << QList<QByteArray>(5000, "mark") << qint64(45'000'000)
            << qint64(45'000'000) * 11;
        // The word is 3 bytes short of the bound and its line adds 4, which ends one byte above
        // it.
        QTest::newRow("one byte past the bound")
            << QList<QByteArray>{QByteArray(MaxBuiltKeywordListSize - 3, 'w')} << QList<QByteArray>{"m"} << qint64(1)
            << MaxBuiltKeywordListSize + 1;
        // An empty word with an empty marker still takes 3 bytes, the space and CR LF, so here the
        // number of lines is what goes too far.
        QTest::newRow("one line past the bound")
            << QList<QByteArray>(MaxBuiltKeywordLines + 1, "") << QList<QByteArray>{""} << MaxBuiltKeywordLines + 1
            << (MaxBuiltKeywordLines + 1) * 3;
    }

    void listPastTheBoundIsRefused()
    {
        QFETCH(QList<QByteArray>, words);
        QFETCH(QList<QByteArray>, markers);
        QFETCH(qint64, lines);
        QFETCH(qint64, bytes);
        // The size is asked for separately and has to be the same figure that the refusal names.
        QCOMPARE(KeywordListSize(words, markers), bytes);
        QCOMPARE(failureOf([&] { BuildKeywordList(words, markers); }),
                 QStringLiteral("关键字列表将有 %1 行、%2 字节，超过了 %3 行或 %4 字节的上限，未创建")
                     .arg(lines)
                     .arg(bytes)
                     .arg(MaxBuiltKeywordLines)
                     .arg(MaxBuiltKeywordListSize));
    }

    // At the bounds the list is made.
    void listAtTheBoundsIsMade()
    {
        // Exactly the permitted number of lines, at 3 bytes each, so the bound itself is still
        // allowed.
        QCOMPARE(BuildKeywordList(QList<QByteArray>(MaxBuiltKeywordLines, ""), {""}).size(), MaxBuiltKeywordLines * 3);
        // Four bytes less in the word make room for the space, the marker and CR LF, and the list
        // ends exactly on the byte bound.
        const QByteArray list = BuildKeywordList({QByteArray(MaxBuiltKeywordListSize - 4, 'w')}, {"m"});
        QCOMPARE(list.size(), MaxBuiltKeywordListSize);
    }

    // The built list read back as a box gives words x markers lines, so a
    // list built from a built list behaves like any other.
    void builtListReadsBackAsItsLines()
    {
        // Two words by three markers give six lines. The empty marker's lines keep their closing
        // space, and the list's final CR LF adds no seventh line.
        const QByteArray list = BuildKeywordList({"a", "b"}, {"x", "", "y"});
        QCOMPARE(BoxLines(list), (QList<QByteArray>{"a x", "a ", "a y", "b x", "b ", "b y"}));
    }
};

QTEST_GUILESS_MAIN(TestKeywordBuilder)
#include "tst_keywordbuilder.moc"
