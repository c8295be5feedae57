// The about box's JPEG decoding: the program's own pictures come out as Qt's
// reader sees them; anything that is not a whole, sound picture comes out as
// no picture, without a crash or a grey-padded half.
#include "platform/JpegImage.h"
#include "resources/Pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTest>

namespace {

// The largest difference of any channel of any pixel.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// The logo with the frame header's height and width replaced.
QByteArray withClaimedSize(QByteArray jpeg, quint16 width, quint16 height)
{
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        return {};
    // marker, length (2), precision (1), height (2), width (2)
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

} // namespace

class TestJpegImage : public QObject
{
    Q_OBJECT

private slots:
    void decodesTheAboutPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("logo") << QStringLiteral("logo") << QSize(66, 46);
        QTest::newRow("banner") << QStringLiteral("banner") << QSize(188, 18);
    }

    void decodesTheAboutPictures()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QByteArray data = aboutPicture(name);
        QVERIFY(!data.isEmpty());

        const QImage image = decodeJpeg(data);
        QCOMPARE(image.size(), size);

        // Qt's own JPEG reader as the reference: the same pixels, give or
        // take the rounding of another decoder build.
        QBuffer buffer;
        buffer.setData(data);
        QImageReader reader(&buffer, "jpeg");
        const QImage reference = reader.read();
        if (reference.isNull())
            QSKIP("Qt's JPEG reader is not installed here");
        QCOMPARE(reference.size(), size);
        QVERIFY2(largestDifference(image, reference) <= 2,
                 qPrintable(QStringLiteral("largest channel difference %1").arg(largestDifference(image, reference))));
    }

    void brokenDataGivesNoPicture_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray logo = aboutPicture(QStringLiteral("logo"));
        QByteArray garbage(4096, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919 + 13) % 251);
        QFile png(QStringLiteral(":/pictures/icon-32.png"));
        QVERIFY(png.open(QIODevice::ReadOnly));

        QVERIFY(logo.contains(QByteArray("\xFF\xC0", 2)) && logo.contains(QByteArray("\xFF\xDA", 2)));

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << garbage;
        QTest::newRow("start marker then garbage") << QByteArray("\xFF\xD8", 2) + garbage;
        QTest::newRow("header only") << logo.left(logo.indexOf(QByteArray("\xFF\xDA", 2)));
        QTest::newRow("truncated in the middle of the picture") << logo.left(logo.size() / 2);
        QTest::newRow("truncated a few bytes into the picture")
            << logo.left(logo.indexOf(QByteArray("\xFF\xDA", 2)) + 40);
        QTest::newRow("a PNG picture") << png.readAll();
        QTest::newRow("header claiming 60000 x 60000") << withClaimedSize(logo, 60000, 60000);
    }

    void brokenDataGivesNoPicture()
    {
        QFETCH(QByteArray, data);
        QVERIFY(decodeJpeg(data).isNull());
    }
};

QTEST_GUILESS_MAIN(TestJpegImage)
#include "tst_jpegimage.moc"
