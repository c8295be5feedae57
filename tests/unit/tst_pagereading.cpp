// A page's text made into what a tick needs: its lines, the next-page link
// and the scan's candidates, from the text as the web engine gives it (blocks
// ending in a bare LF) or as a CR LF text.
#include "base/AnsiText.h"
#include "search/PageReading.h"

#include <QTest>

using Lines = QList<QByteArray>;

class TestPageReading : public QObject
{
    Q_OBJECT

private slots:
    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lineFeeds");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<Lines>("candidates");

        QTest::newRow("engine: a bare LF ends a line")
            << QStringLiteral("a 13900000001\nb\n") << true << Lines{"a 13900000001", "b"} << false
            << Lines{"13900000001"};
        QTest::newRow("engine: a CR LF it gives is one break, not two")
            << QStringLiteral("a\r\nb") << true << Lines{"a", "b"} << false << Lines{};
        QTest::newRow("engine: empty blocks between breaks stay lines")
            << QStringLiteral("a\n\n\nb") << true << Lines{"a", "", "", "b"} << false << Lines{};
        QTest::newRow("engine: a lone CR stays in its line")
            << QStringLiteral("a\rb\nc") << true << Lines{"a\rb", "c"} << false << Lines{};
        QTest::newRow("CR LF text: a lone LF stays in its line")
            << QStringLiteral("a\nb\r\nc") << false << Lines{"a\nb", "c"} << false << Lines{};
        QTest::newRow("engine: the marker on a line of its own")
            << QStringLiteral("13900000001\n上一页 1 2 下一页 >\n") << true
            << Lines{"13900000001", Ansi::fromUnicode(u"上一页 1 2 下一页 >")} << true << Lines{"13900000001"};
        // The memory is the window's: repeats are all still candidates.
        QTest::newRow("repeats are all candidates, in the scan's order")
            << QStringLiteral("15800000002, 13900000001\n13900000001 15800000002\n") << true
            << Lines{"15800000002, 13900000001", "13900000001 15800000002"} << false
            << Lines{"13900000001", "13900000001", "15800000002"};
        QTest::newRow("outside GBK: one ? a character, none a digit")
            << QStringLiteral("😀13900000001\u00A0x\n") << true << Lines{"?13900000001 x"} << false
            << Lines{"13900000001"};
        QTest::newRow("a line beyond 4096 bytes loses its end")
            << (QString(4090, u'x') + QStringLiteral(" 13900000001\n15800000002")) << true
            << Lines{QByteArray(4090, 'x') + " 13900", "15800000002"} << false << Lines{"15800000002"};
        QTest::newRow("empty text") << QString() << true << Lines{} << false << Lines{};
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(bool, lineFeeds);
        QFETCH(Lines, lines);
        QFETCH(bool, marker);
        QFETCH(Lines, candidates);
        const PageReading reading = readPageText(text, lineFeeds, standardMobilePrefixes());
        QCOMPARE(reading.lines, lines);
        QCOMPARE(reading.nextPageMarker, marker);
        QCOMPARE(reading.candidates, candidates);
    }

    // The user's prefixes, not the usual ones.
    void scansTheGivenPrefixes()
    {
        const MobilePrefixArray onlyOne{QByteArray("158"), {}, {}, {}, {}, {}};
        const PageReading reading = readPageText(QStringLiteral("13900000001 15800000002\n"), true, onlyOne);
        QCOMPARE(reading.candidates, Lines{"15800000002"});
    }
};

QTEST_GUILESS_MAIN(TestPageReading)
#include "tst_pagereading.moc"
