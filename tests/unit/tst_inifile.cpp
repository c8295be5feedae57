// The profile file: what reads give, and that writes touch only their key.
#include "platform/AnsiText.h"
#include "platform/IniFile.h"

#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    void put(const QByteArray &content) { QVERIFY(writeBytes(m_path, content)); }
    QByteArray contents() const { return fileBytes(m_path); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("finder.ini"));
        QFile::remove(m_path);
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("missing section") << QByteArray("[other]\r\nspeed=7\r\n") << QByteArray("config")
                                         << QByteArray("speed") << QByteArray("<default>");
        QTest::newRow("missing key") << QByteArray("[config]\r\nmaxpage=7\r\n") << QByteArray("config")
                                     << QByteArray("speed") << QByteArray("<default>");
        QTest::newRow("plain") << QByteArray("[config]\r\nspeed=7\r\n") << QByteArray("config") << QByteArray("speed")
                               << QByteArray("7");
        QTest::newRow("names without case") << QByteArray("[CONFIG]\r\nSpeed=7\r\n") << QByteArray("config")
                                            << QByteArray("SPEED") << QByteArray("7");
        QTest::newRow("blanks around names and value")
            << QByteArray("  [ config ]  \r\n  speed \t=  7 8 \t\r\n") << QByteArray("config") << QByteArray("speed")
            << QByteArray("7 8");
        QTest::newRow("double quotes") << QByteArray("[config]\r\nfilename = \" C:\\a b.txt \"\r\n")
                                       << QByteArray("config") << QByteArray("filename")
                                       << QByteArray(" C:\\a b.txt ");
        QTest::newRow("single quotes") << QByteArray("[config]\r\nfilename='x'\r\n") << QByteArray("config")
                                       << QByteArray("filename") << QByteArray("x");
        QTest::newRow("unmatched quotes stay") << QByteArray("[config]\r\nfilename=\"x'\r\n") << QByteArray("config")
                                               << QByteArray("filename") << QByteArray("\"x'");
        QTest::newRow("empty value") << QByteArray("[config]\r\nfilename=\r\n") << QByteArray("config")
                                     << QByteArray("filename") << QByteArray("");
        QTest::newRow("LF line ends") << QByteArray("[a]\nx=1\n[config]\nspeed=9\n") << QByteArray("config")
                                      << QByteArray("speed") << QByteArray("9");
        QTest::newRow("key of another section") << QByteArray("[a]\r\nspeed=1\r\n[config]\r\n")
                                                << QByteArray("config") << QByteArray("speed")
                                                << QByteArray("<default>");
        QTest::newRow("first of two equal keys") << QByteArray("[config]\r\nspeed=1\r\nSPEED=2\r\n")
                                                 << QByteArray("config") << QByteArray("speed") << QByteArray("1");
        QTest::newRow("comment is no key") << QByteArray("[config]\r\n;speed=1\r\n#speed=2\r\n")
                                           << QByteArray("config") << QByteArray("speed")
                                           << QByteArray("<default>");
        QTest::newRow("last line without a break") << QByteArray("[config]\r\nspeed=3") << QByteArray("config")
                                                   << QByteArray("speed") << QByteArray("3");
        const QByteArray path = Ansi::fromUnicode(u"D:\\关键词\\广州.txt");
        QTest::newRow("GBK value") << "[config]\r\nfilename=" + path + "\r\n" << QByteArray("config")
                                   << QByteArray("filename") << path;
        const QByteArray longValue(3000, 'v');
        QTest::newRow("cut to 2047 bytes") << "[config]\r\nfilename=" + longValue + "\r\n" << QByteArray("config")
                                           << QByteArray("filename") << QByteArray(2047, 'v');
    }

    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        put(content);
        QCOMPARE(IniFile(m_path).readString(section, key, "<default>"), expected);
    }

    void readMissingFileGivesDefault()
    {
        QCOMPARE(IniFile(m_path).readString("config", "speed", "5"), QByteArray("5"));
        QCOMPARE(IniFile(m_dir.filePath(QStringLiteral("no/such.ini"))).readString("config", "speed", "5"),
                 QByteArray("5"));
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("after");

        const QByteArray busy = "; settings\r\n"
                                "[other]\r\n"
                                "speed = 99\r\n"
                                "\r\n"
                                "[Config]\r\n"
                                "  Speed = 7  \r\n"
                                "; a comment\r\n"
                                "maxpage=76\r\n"
                                "\r\n"
                                "[last]\r\n"
                                "x=1\r\n";
        QTest::newRow("replace, all else byte for byte")
            << busy << QByteArray("speed") << QByteArray("12")
            << QByteArray("; settings\r\n[other]\r\nspeed = 99\r\n\r\n[Config]\r\nspeed=12\r\n; a comment\r\n"
                          "maxpage=76\r\n\r\n[last]\r\nx=1\r\n");
        QTest::newRow("add after the section's last key")
            << busy << QByteArray("process") << QByteArray("4")
            << QByteArray("; settings\r\n[other]\r\nspeed = 99\r\n\r\n[Config]\r\n  Speed = 7  \r\n; a comment\r\n"
                          "maxpage=76\r\nprocess=4\r\n\r\n[last]\r\nx=1\r\n");
        QTest::newRow("add to an empty section") << QByteArray("[config]\r\n[b]\r\ny=2\r\n") << QByteArray("speed")
                                                 << QByteArray("5")
                                                 << QByteArray("[config]\r\nspeed=5\r\n[b]\r\ny=2\r\n");
        QTest::newRow("add the section at the end") << QByteArray("[b]\r\ny=2") << QByteArray("speed")
                                                    << QByteArray("5")
                                                    << QByteArray("[b]\r\ny=2\r\n[config]\r\nspeed=5\r\n");
        QTest::newRow("add after a last line without a break")
            << QByteArray("[config]\r\nspeed=5") << QByteArray("maxpage") << QByteArray("76")
            << QByteArray("[config]\r\nspeed=5\r\nmaxpage=76\r\n");
        QTest::newRow("LF file keeps its other lines") << QByteArray("# c\n[config]\nspeed=1\nmaxpage=2\n")
                                                       << QByteArray("speed") << QByteArray("3")
                                                       << QByteArray("# c\n[config]\nspeed=3\nmaxpage=2\n");
        QTest::newRow("empty file") << QByteArray() << QByteArray("filename") << QByteArray("")
                                    << QByteArray("[config]\r\nfilename=\r\n");
        QTest::newRow("quoted value replaced") << QByteArray("[config]\r\nfilename=\"a b\"\r\n")
                                               << QByteArray("filename") << QByteArray("c")
                                               << QByteArray("[config]\r\nfilename=c\r\n");
    }

    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, after);
        put(before);
        IniFile ini(m_path);
        QVERIFY(ini.writeString("config", key, value));
        QCOMPARE(contents(), after);
        QCOMPARE(ini.readString("config", key, "<default>"), value);
    }

    void writeCreatesFile()
    {
        IniFile ini(m_path);
        QVERIFY(ini.writeString("config", "filename", Ansi::fromUnicode(u"广州.txt")));
        QVERIFY(ini.writeString("config", "process", "0"));
        QCOMPARE(contents(), "[config]\r\nfilename=" + Ansi::fromUnicode(u"广州.txt") + "\r\nprocess=0\r\n");
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("finder.ini")});
    }

    // Running as root, a read-only folder or file would not stop the write,
    // so the refusals here come from paths nothing can be created under.
    void writeRefused_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing folder") << QStringLiteral("nofolder/finder.ini");
        QTest::newRow("a file where the folder should be") << QStringLiteral("plain/finder.ini");
        QTest::newRow("a folder where the file should be") << QStringLiteral("sub");
    }

    void writeRefused()
    {
        QFETCH(QString, relative);
        QFile plain(m_dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
        const QString path = m_dir.filePath(relative);
        QVERIFY(!IniFile(path).writeString("config", "speed", "5"));
        QVERIFY(QFileInfo(path).isDir() || !QFileInfo::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
