// Where a window opens on screens of every size: its designed size where
// the screen holds it, shrunk to the screen where not but never below its
// minimum, centred, and never above or left of the available area.
#include "platform/ScreenFit.h"

#include <QTest>


class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void fitOnScreen_data()
    {
        QTest::addColumn<QSize>("designed");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("client");
        const QSize window(688, 504);
        const QSize windowMinimum(497, 153);
        // The frame adds 8 × 34: 696 × 538 outside.
        QTest::newRow("a screen that holds it: designed size, centred")
            << window << windowMinimum << QRect(0, 0, 1280, 1024) << QRect(296, 273, 688, 504);
        QTest::newRow("exactly the outer size") << window << windowMinimum << QRect(0, 0, 696, 538)
                                                << QRect(4, 30, 688, 504);
        QTest::newRow("1024 x 768 at scale 2: shrunk to 512 x 384")
            << window << windowMinimum << QRect(0, 0, 512, 384) << QRect(4, 30, 504, 350);
        QTest::newRow("too low only: full width, shrunk height")
            << window << windowMinimum << QRect(0, 0, 1920, 500) << QRect(616, 30, 688, 466);
        QTest::newRow("narrower than the minimum: the minimum, at the left edge")
            << window << windowMinimum << QRect(0, 0, 400, 300) << QRect(4, 30, 497, 266);
        QTest::newRow("lower than the minimum: the minimum, at the top edge")
            << window << windowMinimum << QRect(0, 0, 1024, 150) << QRect(168, 30, 688, 153);
        QTest::newRow("a panel above and beside: inside what is left")
            << window << windowMinimum << QRect(48, 24, 464, 360) << QRect(52, 54, 497, 326);
        QTest::newRow("a second screen to the right") << window << windowMinimum << QRect(1280, 0, 1024, 768)
                                                      << QRect(1280 + 164 + 4, 115 + 30, 688, 504);
        QTest::newRow("a dialog of fixed size keeps it")
            << QSize(274, 189) << QSize(274, 189) << QRect(0, 0, 400, 300) << QRect(59 + 4, 38 + 30, 274, 189);
    }
    void fitOnScreen()
    {
        QFETCH(QSize, designed);
        QFETCH(QSize, minimum);
        QFETCH(QRect, area);
        QFETCH(QRect, client);
        QCOMPARE(::fitOnScreen(designed, minimum, DesignedFrame, area), client);
    }
};

QTEST_GUILESS_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
