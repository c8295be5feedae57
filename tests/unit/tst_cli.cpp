// harvelo-cli run for real on small files in a temporary folder.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void extract_data();
    void extract();

private:
    QTemporaryDir m_dir;
    QString m_program;
};

void TestCli::initTestCase()
{
    m_program = QString::fromUtf8(HARVELO_BIN_DIR "/harvelo-cli");
    QVERIFY2(QFile::exists(m_program), "build harvelo-cli first");
    QVERIFY(m_dir.isValid());

    const auto write = [this](const char *name, const QByteArray &content) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    };
    // Lines end in CR LF, LF or CR; each file is scanned as one page.
    write("first.txt", "tel 13900000001\r\n15800000002 x\n13900000001\r");
    write("second.txt", "18600000003\r\n13900000001");
}

void TestCli::extract_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status");

    const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
    QTest::newRow("repeats across files listed once")
        << QStringList{QStringLiteral("extract"), QStringLiteral("first.txt"), QStringLiteral("second.txt")}
        << QByteArray("13900000001\n15800000002\n18600000003\n") << QString() << 0;
    QTest::newRow("repeats kept on request")
        << QStringList{QStringLiteral("extract"), QStringLiteral("--keep-duplicates"), QStringLiteral("first.txt"),
                       QStringLiteral("second.txt")}
        << QByteArray("13900000001\n15800000002\n13900000001\n18600000003\n13900000001\n") << QString() << 0;
    QTest::newRow("unreadable file reported, the others scanned")
        << QStringList{QStringLiteral("extract"), QStringLiteral("first.txt"), missing, QStringLiteral("second.txt")}
        << QByteArray("13900000001\n15800000002\n18600000003\n") << (QStringLiteral("Cannot open file ") + missing)
        << 1;
    QTest::newRow("no file") << QStringList{QStringLiteral("extract")} << QByteArray() << QStringLiteral("Usage")
                             << 2;
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("extract"), QStringLiteral("--fast"), QStringLiteral("first.txt")}
        << QByteArray() << QStringLiteral("Usage") << 2;
    QTest::newRow("no command") << QStringList{} << QByteArray() << QStringLiteral("Usage") << 2;
    QTest::newRow("unknown command") << QStringList{QStringLiteral("scan")} << QByteArray()
                                     << QStringLiteral("Usage") << 2;
}

void TestCli::extract()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    QFETCH(int, status);

    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(m_program, args);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);

    const QString errText = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.readAllStandardOutput(), out);
    if (err.isEmpty())
        QCOMPARE(errText, QString());
    else
        QVERIFY2(errText.contains(err), qPrintable(errText));
    QCOMPARE(process.exitCode(), status);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
