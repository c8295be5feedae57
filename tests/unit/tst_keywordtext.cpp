// Keyword files as Linux editors save them: which files are read as UTF-8
// and turned into GBK, which stay GBK, and the lines GBK cannot hold. Also
// the keyword file reader that uses the rule.
#include "base/AnsiText.h"
#include "base/Error.h"
#include "files/KeywordText.h"
#include "files/TextLines.h"

#include "support/Files.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray utf8(const char16_t *text) { return QString::fromUtf16(text).toUtf8(); }
QByteArray gbk(const char16_t *text) { return Ansi::fromUnicode(QString::fromUtf16(text)); }
} // namespace

class TestKeywordText : public QObject
{
    Q_OBJECT

private slots:
    void readInTheRightEncoding_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("fromUtf8");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<qsizetype>>("unencodable");
        using Lines = QList<qsizetype>;

        // Saved by a Linux editor or printf.
        QTest::newRow("UTF-8, LF ends") << utf8(u"张家口 服装\n广州 服饰\n") << true << gbk(u"张家口 服装\n广州 服饰\n") << Lines{};
        QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF") + utf8(u"广州 服装\r\n") << true
                                                       << gbk(u"广州 服装\r\n") << Lines{};
        QTest::newRow("mark before ASCII alone") << QByteArray("\xEF\xBB\xBF" "ab\r\n") << true << QByteArray("ab\r\n") << Lines{};
        QTest::newRow("UTF-8 with Chinese punctuation") << utf8(u"“广州”，服装。\n") << true << gbk(u"“广州”，服装。\n") << Lines{};
        QTest::newRow("UTF-8, rarer hanzi only") << utf8(u"邯郸 鄱阳\n") << true << gbk(u"邯郸 鄱阳\n") << Lines{};
        // As the program always read them.
        QTest::newRow("GBK") << gbk(u"广州 服装\r\n手机 13\r\n") << false << gbk(u"广州 服装\r\n手机 13\r\n") << Lines{};
        QTest::newRow("ASCII alone") << QByteArray("ab\r\ncd") << false << QByteArray("ab\r\ncd") << Lines{};
        QTest::newRow("empty") << QByteArray() << false << QByteArray() << Lines{};
        // GBK that is valid UTF-8 by chance: it reads as Latin-1 signs.
        QTest::newRow("GBK, valid UTF-8 as signs") << gbk(u"ab 卢楼\r\nx 隆\r\n") << false << gbk(u"ab 卢楼\r\nx 隆\r\n") << Lines{};
        // ... and as the middle dot, which Chinese text does use: the GBK
        // reading is one common hanzi, the UTF-8 one none.
        QTest::newRow("GBK, valid UTF-8 as a middle dot") << gbk(u"ab 路\r\n") << false << gbk(u"ab 路\r\n") << Lines{};
        // Not valid UTF-8: read as GBK whatever it holds.
        QTest::newRow("GBK with a stray byte") << gbk(u"广州") + "\xFF\r\n" << false << gbk(u"广州") + "\xFF\r\n" << Lines{};
        // Characters GBK has no place for, line by line (CR LF, CR, LF).
        QTest::newRow("emoji after a mark, line 2")
            << QByteArray("\xEF\xBB\xBF") + utf8(u"广州\r\n服装😀\r\n鞋\r\n") << true << gbk(u"广州\r\n服装?\r\n鞋\r\n") << Lines{2};
        QTest::newRow("emoji without a mark, line 2")
            << utf8(u"广州 服装 手机：\n深圳 😀 手机：\n") << true << gbk(u"广州 服装 手机：\n深圳 ? 手机：\n") << Lines{2};
        QTest::newRow("ideograph past GBK's, lines 1 and 3")
            << utf8(u"广州\u9FB4\r广州\n广州\u9FB4") << true << QByteArray(gbk(u"广州?\r广州\n广州?")) << Lines{1, 3};
        QTest::newRow("a question mark of its own is no loss") << utf8(u"广州?\n") << true << gbk(u"广州?\n") << Lines{};
    }

    void readInTheRightEncoding()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, fromUtf8);
        QFETCH(QByteArray, text);
        QFETCH(QList<qsizetype>, unencodable);
        QCOMPARE(IsUtf8Text(file), fromUtf8);
        const GbkText read = ToGbkText(file);
        QCOMPARE(read.fromUtf8, fromUtf8);
        QCOMPARE(read.text, text);
        QCOMPARE(read.unencodableLines, unencodable);
    }

    void keywordFileReaderTakesUtf8AndRefusesWhatGbkCannotHold()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.txt"));
        QVERIFY(writeBytes(good, utf8(u"广州 服装\n手机\n")));
        const KeywordFile file = ReadKeywordFile(good);
        QVERIFY(file.fromUtf8);
        QCOMPARE(file.count, 2);
        QCOMPARE(file.lines.toList(), (QList<QByteArray>{gbk(u"广州 服装"), gbk(u"手机")}));

        const QString bad = dir.filePath(QStringLiteral("bad.txt"));
        QVERIFY(writeBytes(bad, QByteArray("\xEF\xBB\xBF") + utf8(u"广州\n服装😀\n鞋\n")));
        try {
            ReadKeywordFile(bad);
            QFAIL("a keyword GBK cannot hold was imported");
        } catch (const HarveloError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("第 2 行有 GBK 编码无法表示的字符，未导入")), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestKeywordText)
#include "tst_keywordtext.moc"
