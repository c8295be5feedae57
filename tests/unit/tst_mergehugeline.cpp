// A line of 600 MiB, past the 2^29 bytes where the GBK decoder gives up and
// returns nothing: the merge must keep it, byte for byte. Slow (label "slow"):
// out of a quick `ctest -LE slow`, run by scripts/test.sh and so in CI. The
// line is written and checked in pieces, so the test itself holds little; the
// merge holds the line, and under ICU its UTF-16 text while placing it.
#include "files/Merge.h"
#include "base/AnsiText.h"
#include "base/Collation.h"
#include "support/RepeatedBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qint64 HugeLine = qint64(600) << 20;

// The bytes the huge line repeats: Chinese, ASCII in both cases and a byte
// GBK cannot decode, so every kind of character goes through the merge.
const QByteArray &hugeLineUnit()
{
    static const QByteArray unit = Ansi::fromUnicode(u"中文") + QByteArray("AbC\xFF" "xyz 139");
    return unit;
}

} // namespace

class TestMergeHugeLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void hugeLineKept_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << QStringLiteral("C");
        QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    }

    void hugeLineKept()
    {
        QFETCH(QString, locale);
        QVERIFY(m_dir.isValid());
                const QString source = m_dir.filePath(QStringLiteral("huge.txt"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write("\r\n"), 2);
            QVERIFY(writeRepeatedBytes(file, hugeLineUnit(), HugeLine));
            QCOMPARE(file.write("\r\n"), 2);
        }
        const QString output = m_dir.filePath(QStringLiteral("merged.txt"));
        const MergeResult result = MergeDataFiles({source}, output, UserCollation(locale));
        QFile::remove(source);
        QVERIFY(result.written);
        QCOMPARE(result.lineCount, 2);

        // The empty line, then the huge line, each followed by CR LF.
        QFile merged(output);
        QVERIFY(merged.open(QIODevice::ReadOnly));
        QCOMPARE(merged.size(), HugeLine + 4);
        QCOMPARE(merged.read(2), QByteArray("\r\n"));
        QCOMPARE(firstDifferingPiece(merged, hugeLineUnit(), HugeLine), qint64(-1));
        QCOMPARE(merged.read(2), QByteArray("\r\n"));
        merged.close();
        QFile::remove(output);
    }
};

QTEST_GUILESS_MAIN(TestMergeHugeLine)
#include "tst_mergehugeline.moc"
