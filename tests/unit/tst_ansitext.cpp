// GBK text: GBK and not GB18030, whose four-byte sequences hold ASCII digits
// the number scan would take for parts of numbers.
#include "base/AnsiText.h"

#include <QTest>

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
