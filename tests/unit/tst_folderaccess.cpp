// Whether the builder may propose a folder for saving: tried for real, and
// the try leaves nothing behind.
#include "base/FolderAccess.h"

#include "support/Files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestFolderAccess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeBytes(m_dir.filePath(QStringLiteral("file.txt")), "x"));
    }

    void canCreateFiles_data()
    {
        QTest::addColumn<QString>("relative"); // "-" stands for no folder at all
        QTest::addColumn<bool>("expected");
        QTest::newRow("a folder of ours") << QString() << true;
        QTest::newRow("a missing folder") << QStringLiteral("missing") << false;
        QTest::newRow("a file, not a folder") << QStringLiteral("file.txt") << false;
        QTest::newRow("no folder named") << QStringLiteral("-") << false;
#ifdef Q_OS_LINUX
        // Permission bits let root write anywhere; this folder refuses even root.
        QTest::newRow("the kernel's read-only folder") << QStringLiteral("/proc") << false;
#endif
    }

    void canCreateFiles()
    {
        QFETCH(QString, relative);
        QFETCH(bool, expected);
        const QString folder = relative == QLatin1String("-") ? QString()
                               : relative.isEmpty()          ? m_dir.path()
                                                             : m_dir.filePath(relative);
        QCOMPARE(FolderAccess::canCreateFiles(folder), expected);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("file.txt")});
    }
};

QTEST_GUILESS_MAIN(TestFolderAccess)
#include "tst_folderaccess.moc"
