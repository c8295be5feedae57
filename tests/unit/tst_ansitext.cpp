// GBK text: GBK and not GB18030, whose four-byte sequences hold ASCII digits
// the number scan would take for parts of numbers.
#include "base/AnsiText.h"

#include <QStringDecoder>
#include <QTest>

#include <algorithm>

namespace {
// UTF-16 code units as given, lone surrogates included.
QString text(QStringView units) { return units.toString(); }
} // namespace

class TestAnsiText : public QObject
{
    Q_OBJECT

private slots:
    void fromUnicode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a character beyond GBK is one ?") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
        QTest::newRow("U+0080 is no four-byte sequence") << QStringLiteral("1\u00802") << QByteArray("1?2");
        // Half a surrogate pair is no character: one "?", wherever it stands.
        QTest::newRow("lone high surrogate at the very end") << text(u"ab\xD83D") << QByteArray("ab?");
        QTest::newRow("lone high surrogate alone") << text(u"\xD83D") << QByteArray("?");
        QTest::newRow("lone high surrogate before a letter") << text(u"a\xD83D" u"b") << QByteArray("a?b");
        QTest::newRow("lone low surrogate at the end") << text(u"a\xDE00") << QByteArray("a?");
        QTest::newRow("pair at the end, then nothing held back") << text(u"a\xD83D\xDE00") << QByteArray("a?");
    }
    void fromUnicode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Ansi::fromUnicode(text), bytes);
    }

    // Both decoders, the one-off and the one kept for many texts.
    void toUnicode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("GB18030's U+0080 is no character") << QByteArray("\x81\x30\x81\x30")
                                                          << QStringLiteral("\uFFFD0\uFFFD0");
    }
    void toUnicode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Ansi::toUnicode(bytes), text);
        Ansi::Decoder decoder;
        QCOMPARE(decoder(bytes), text);
    }

    // Every pair of a lead byte (0x81 to 0xFE) and a following byte, read
    // by the character table as a freshly made GBK decoder reads it: a
    // character where the decoder finds one in the two bytes; otherwise no
    // character, two bytes long where the decoder gives one replacement for
    // the pair, the lead alone where it reads the second byte on its own.
    void charTableAgreesWithTheDecoder_data()
    {
        QTest::addColumn<int>("lead");
        for (int lead = 0x81; lead <= 0xFE; lead += 0x10)
            QTest::addRow("leads %02X to %02X", lead, std::min(lead + 0x0F, 0xFE)) << lead;
    }
    void charTableAgreesWithTheDecoder()
    {
        QFETCH(int, lead);
        const Ansi::CharTable &table = Ansi::CharTable::instance();
        for (int b = lead; b <= std::min(lead + 0x0F, 0xFE); ++b) {
            for (int trail = 0x00; trail <= 0xFF; ++trail) {
                const uchar pair[2] = {uchar(b), uchar(trail)};
                QStringDecoder fresh("GBK");
                QVERIFY(fresh.isValid());
                const QString decoded = fresh.decode(QByteArrayView(reinterpret_cast<const char *>(pair), 2));
                const bool character =
                    !fresh.hasError() && decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter;
                char16_t ch = 0;
                char16_t folded = 0;
                const int length = table.charAt(pair, 2, 0, ch, folded);
                const QByteArray where = QByteArray::number(b * 256 + trail, 16);
                if (character) {
                    QVERIFY2(length == 2 && ch == decoded[0].unicode(), where.constData());
                    QVERIFY2(folded == QChar(ch).toCaseFolded().unicode(), where.constData());
                } else {
                    QVERIFY2(ch == Ansi::CharTable::NoChar, where.constData());
                    QVERIFY2(length == (decoded.size() == 1 ? 2 : 1), where.constData());
                }
            }
        }
    }

    // A text cut after a lead byte does not carry it into the next text.
    void decoderStartsEachTextAfresh()
    {
        Ansi::Decoder decoder;
        // The lead byte is no character on its own, and waits for no trail byte.
        QCOMPARE(decoder("a\xB9"), QStringLiteral("a\uFFFD"));
        QCOMPARE(decoder("b"), QStringLiteral("b"));
    }
};

QTEST_GUILESS_MAIN(TestAnsiText)
#include "tst_ansitext.moc"
