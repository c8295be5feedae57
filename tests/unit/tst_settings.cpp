// The settings file's name, value rules, and the keys read and written.
#include "base/AnsiText.h"
#include "base/Error.h"
#include "files/Settings.h"

#include "support/Files.h"
#include "support/RefusedRename.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {
// One line per settings record, so a failed comparison shows every field.
QByteArray describe(const StoredSettings &s)
{
    // Fields run in a fixed order with one blank between them, and the expected strings below are
    // compared with this text byte for byte. Numbers are printed in decimal and a ticked flag as
    // 1; filename and host go in raw, so blanks inside a filename show up unescaped. A field added
    // to StoredSettings must be added here too, or the comparisons will not notice it.
    return "filename=" + s.filename + " process=" + QByteArray::number(s.process) + " quchong=" +
           QByteArray::number(s.quchong) + " autosave=" + QByteArray::number(s.autosave) +
           " speed=" + QByteArray::number(s.speed) + " maxpage=" + QByteArray::number(s.maxpage) + " host=" + s.host;
}
}

// Exercises the settings functions against a real ini file in a temporary folder. Qt Test calls
// each private slot as a test and runs it once per row of the slot with the same name plus _data.
// The first tables check the pure rules for the file name, integers and ticks; the later ones put
// bytes into the file, call the read or write functions, and compare either the fields through
// describe or the raw bytes through contents. The tests share one folder and one path, and init
// clears the file between them.
class TestSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set by init before a test or row starts, and used by put and contents, so neither helper
    // works outside a running test.
    QString m_path;

    // By default a failing QVERIFY returns from this helper alone. The failure is recorded, but
    // the calling test carries on with whatever the file then holds.
    void put(const QByteArray &content) { QVERIFY(writeBytes(m_path, content)); }
    QByteArray contents() const { return fileBytes(m_path); }

private slots:
    // Qt Test runs this before each test function and again before each data row. Removing the
    // file keeps one row's keys from reaching the next, and lets a test that never calls put start
    // with no file at all. The result of remove is not checked because the file is often absent
    // already.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("harvelo.ini"));
        QFile::remove(m_path);
    }

    void fileName_data()
    {
        QTest::addColumn<QByteArray>("exe");
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("capitals") << QByteArray("FINDER.EXE") << QByteArray("finder.ini");
        QTest::newRow("same file in lower case") << QByteArray("finder.exe") << QByteArray("finder.ini");
        QTest::newRow("mixed") << QByteArray("Harvelo.Exe") << QByteArray("harvelo.ini");
        // The name is cut by length and not at a dot: the last three bytes go and "ini" is
        // appended. "tool" keeps "t" and becomes "tini", while "FINDER.EXE" keeps "finder." with
        // its dot.
        QTest::newRow("no extension loses three characters") << QByteArray("tool") << QByteArray("tini");
        QTest::newRow("other extension") << QByteArray("A.BIN") << QByteArray("a.ini");
        QTest::newRow("first and last capitals") << QByteArray("ZAP.EXE") << QByteArray("zap.ini");
        // With fewer than three bytes there is nothing left to keep, so the result is "ini" alone
        // and the cut must not run past the start.
        QTest::newRow("shorter than three") << QByteArray("ab") << QByteArray("ini");
        // Lowering works byte by byte with no regard for two-byte characters. 0x81 0x41 is one GBK
        // character, yet its second byte equals ASCII "A" and becomes 0x61, while 0xB9 and 0xA4
        // stay. A lowering that understood GBK would give a different file name.
        QTest::newRow("GBK bytes lowered only where ASCII capitals") << QByteArray("\xB9\xA4\x81\x41X.EXE")
                                                                    << QByteArray("\xB9\xA4\x81\x61x.ini");
    }

    void fileName()
    {
        QFETCH(QByteArray, exe);
        QFETCH(QByteArray, ini);
        QCOMPARE(SettingsFileName(exe), ini);
    }

    void integer_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected");
        // Must equal the default that integer() passes to ProfileInteger. Rows that expect def are
        // texts the rule refuses as a whole; no leading part of the number is kept.
        const int def = 5;
        QTest::newRow("decimal") << QByteArray("12") << 12;
        QTest::newRow("leading zeros") << QByteArray("007") << 7;
        QTest::newRow("blanks and plus") << QByteArray(" +12") << 12;
        QTest::newRow("minus") << QByteArray("-1") << -1;
        // Blanks are skipped in front of a number but not behind it, so this gives 5 and not 12.
        QTest::newRow("trailing blank") << QByteArray("12 ") << def;
        QTest::newRow("tab is not a blank") << QByteArray("\t12") << def;
        QTest::newRow("letters") << QByteArray("abc") << def;
        QTest::newRow("empty") << QByteArray("") << def;
        QTest::newRow("only blanks") << QByteArray("   ") << def;
        QTest::newRow("sign alone") << QByteArray("-") << def;
        QTest::newRow("exponent") << QByteArray("1e3") << def;
        QTest::newRow("0x") << QByteArray("0x0A") << 10;
        QTest::newRow("0X") << QByteArray("0X1f") << 31;
        QTest::newRow("dollar") << QByteArray("$14") << 20;
        QTest::newRow("hex digit 9") << QByteArray("$19") << 25;
        QTest::newRow("one hex digit") << QByteArray("$7") << 7;
        QTest::newRow("blanks before hex") << QByteArray("  $14") << 20;
        // Eight hex digits fill all 32 bits and are taken as a two's complement pattern, so
        // 0xFFFFFFFF is -1 and 0x80000000 is the smallest int. Decimal text has no such wrap:
        // 2147483648 falls back to the default.
        QTest::newRow("eight F are -1") << QByteArray("$FFFFFFFF") << -1;
        QTest::newRow("hex sign bit") << QByteArray("0x80000000") << int(INT32_MIN);
        // The value would only be 1, but the number of digits decides: more than eight are refused
        // even when the extra ones are leading zeros.
        QTest::newRow("nine hex digits") << QByteArray("$000000001") << def;
        QTest::newRow("prefix without digits") << QByteArray("$") << def;
        QTest::newRow("0x without digits") << QByteArray("0x") << def;
        QTest::newRow("bad hex digit") << QByteArray("$1G") << def;
        QTest::newRow("hex digit a") << QByteArray("$a") << 10;
        // The colon is 0x3A, directly after "9" at 0x39, so a digit test whose upper bound is off
        // by one would accept it.
        QTest::newRow("the byte after 9 is no digit") << QByteArray("1:") << def;
        // A sign and a hex prefix exclude each other, in both spellings of the prefix. A negative
        // number in hex has to be given by its bit pattern, as in the row with eight F.
        QTest::newRow("sign before hex") << QByteArray("-0x10") << def;
        QTest::newRow("plus before dollar") << QByteArray("+$10") << def;
        QTest::newRow("largest") << QByteArray("2147483647") << int(INT32_MAX);
        QTest::newRow("one above") << QByteArray("2147483648") << def;
        QTest::newRow("smallest") << QByteArray("-2147483648") << int(INT32_MIN);
        QTest::newRow("one below") << QByteArray("-2147483649") << def;
        // Too large even for 64 bits, so a parser that adds up digits and checks the range only at
        // the end could wrap round to an accepted value.
        QTest::newRow("far too long") << QByteArray("99999999999999999999999") << def;
    }

    void integer()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        QCOMPARE(ProfileInteger(text, 5), expected);
    }

    // The low byte alone decides. 256 is 0x100 with a low byte of 0 and is not ticked; 257 is
    // 0x101 and is. -1 has 0xFF there and 128 has 0x80, so the sign plays no part.
    void ticked_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("2") << 2 << true;
        QTest::newRow("-1") << -1 << true;
        QTest::newRow("128") << 128 << true;
        QTest::newRow("256") << 256 << false;
        QTest::newRow("257") << 257 << true;
    }

    void ticked()
    {
        QFETCH(int, value);
        QFETCH(bool, ticked);
        QCOMPARE(ProfileTicked(value), ticked);
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        // What each key falls back to when it is absent or unreadable. readMissingFile ties the
        // same values to a default StoredSettings.
        const QByteArray defaults = "filename= process=0 quchong=0 autosave=0 speed=5 maxpage=76 host=www.baidu.com";
        QTest::newRow("empty file") << QByteArray() << defaults;
        QTest::newRow("all keys")
            << QByteArray("[config]\r\nfilename=D:\\k.txt\r\nprocess=4\r\nquchong=1\r\nautosave=1\r\nspeed=9\r\n"
                          "maxpage=20\r\nhost=127.0.0.1:8080\r\n")
            << QByteArray("filename=D:\\k.txt process=4 quchong=1 autosave=1 speed=9 maxpage=20 host=127.0.0.1:8080");
        // Numbers that parse are pulled to the nearest end of their range, not replaced by the
        // default. Together with the next row this fixes speed at 1 to 1000 and maxpage at 1 to
        // 76.
        QTest::newRow("speed 0 shows 1, 200 pages 76") << QByteArray("[config]\r\nspeed=0\r\nmaxpage=200\r\n")
                                                       << QByteArray("filename= process=0 quchong=0 autosave=0 "
                                                                     "speed=1 maxpage=76 host=www.baidu.com");
        QTest::newRow("over and under the ranges") << QByteArray("[config]\r\nspeed=5000\r\nmaxpage=-3\r\n")
                                                   << QByteArray("filename= process=0 quchong=0 autosave=0 "
                                                                 "speed=1000 maxpage=1 host=www.baidu.com");
        // Text that is no number takes the default 5. The range rule does not turn it into 0 and
        // then 1.
        QTest::newRow("speed abc") << QByteArray("[config]\r\nspeed=abc\r\n")
                                   << QByteArray("filename= process=0 quchong=0 autosave=0 speed=5 maxpage=76 "
                                                 "host=www.baidu.com");
        QTest::newRow("speed 0x0A") << QByteArray("[config]\r\nspeed=0x0A\r\n")
                                    << QByteArray("filename= process=0 quchong=0 autosave=0 speed=10 maxpage=76 "
                                                  "host=www.baidu.com");
        QTest::newRow("speed $14") << QByteArray("[config]\r\nspeed=$14\r\n")
                                   << QByteArray("filename= process=0 quchong=0 autosave=0 speed=20 maxpage=76 "
                                                 "host=www.baidu.com");
        // Both flags go through the low byte rule: 2 ticks, while 256 has a low byte of 0 and does
        // not. The record then holds a plain flag, so 2 prints as 1.
        QTest::newRow("quchong 2 ticks, autosave 256 does not")
            << QByteArray("[config]\r\nquchong=2\r\nautosave=256\r\n")
            << QByteArray("filename= process=0 quchong=1 autosave=0 speed=5 maxpage=76 host=www.baidu.com");
        QTest::newRow("-1 ticks") << QByteArray("[config]\r\nquchong=-1\r\nautosave=$FFFFFFFF\r\n")
                                  << QByteArray("filename= process=0 quchong=1 autosave=1 speed=5 maxpage=76 "
                                                "host=www.baidu.com");
        QTest::newRow("process without range check") << QByteArray("[config]\r\nprocess=-7\r\n")
                                                     << QByteArray("filename= process=-7 quchong=0 autosave=0 "
                                                                   "speed=5 maxpage=76 host=www.baidu.com");
        // Without a "$" or "0x" in front the text is decimal, so the "a" spoils all of it and the
        // result is the default 0, not 4.
        QTest::newRow("process not a number") << QByteArray("[config]\r\nprocess=4a\r\n") << defaults;
        QTest::newRow("keys of another section") << QByteArray("[other]\r\nspeed=9\r\n") << defaults;
        // Section and key names match whatever their case, and blanks around the key and the value
        // are dropped. "maxpage= 12 " gives 12 even though the integer rule refuses a trailing
        // blank, so the trimming has to come first.
        QTest::newRow("capitals, blanks, LF ends") << QByteArray("[Config]\nSPEED = 9\nMaxPage= 12 \n")
                                                   << QByteArray("filename= process=0 quchong=0 autosave=0 speed=9 "
                                                                 "maxpage=12 host=www.baidu.com");
        // Quotes protect the blanks inside them from trimming. The value arrives as "12 " without
        // its quotes, the integer rule refuses the trailing blank, and speed ends at 5.
        QTest::newRow("quoted blanks reach the number rule") << QByteArray("[config]\r\nspeed=\"12 \"\r\n")
                                                             << defaults;
    }

    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        put(content);
        QCOMPARE(describe(ReadSettings(m_path)), expected);
    }

    // 全面识别's key: off unless it says ticked, so a file of before (or a
    // value no reader of before wrote) runs as it did.
    void completeRecognition_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("complete");
        // Empty content stands for an absent file here, because the test skips put for it. In
        // read_data the same content means a file of zero bytes.
        QTest::newRow("no file") << QByteArray() << false;
        QTest::newRow("no key") << QByteArray("[config]\r\nquchong=1\r\nguishudi=1\r\n") << false;
        QTest::newRow("ticked") << QByteArray("[config]\r\nquanmian=1\r\n") << true;
        QTest::newRow("cleared") << QByteArray("[config]\r\nquanmian=0\r\n") << false;
        QTest::newRow("not a number") << QByteArray("[config]\r\nquanmian=yes\r\n") << false;
        // Hex 101 is 257, whose low byte is 1, so the key counts as ticked. The next row has 256,
        // whose low byte is 0.
        QTest::newRow("hex, low byte set") << QByteArray("[config]\r\nquanmian=$101\r\n") << true;
        QTest::newRow("only above the low byte") << QByteArray("[config]\r\nquanmian=256\r\n") << false;
        QTest::newRow("in another section") << QByteArray("[window]\r\nquanmian=1\r\n[config]\r\n") << false;
    }

    void completeRecognition()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, complete);
        if (!content.isEmpty())
            put(content);
        // The first read checks the row itself. The test then writes the opposite value, so ticked
        // rows prove clearing and the others prove ticking, including in a file that does not
        // exist yet.
        QCOMPARE(ReadCompleteRecognition(m_path), complete);
        // Written on its own: the other keys and the rest of the file stay.
        WriteCompleteRecognition(m_path, !complete);
        QCOMPARE(ReadCompleteRecognition(m_path), !complete);
        const QByteArray after = contents();
        QVERIFY2(after.contains(complete ? "quanmian=0\r\n" : "quanmian=1\r\n"), after.constData());
        // Just the "no key" row holds this key. It shows that adding quanmian to an existing
        // section leaves a neighbouring key readable.
        if (content.contains("quchong=1"))
            QVERIFY(ReadSettings(m_path).quchong);
        // 进程's write of the six keys leaves it as it is.
        WriteSettings(m_path, ReadSettings(m_path));
        QCOMPARE(ReadCompleteRecognition(m_path), !complete);
    }

    void readMissingFile()
    {
        // No test creates none.ini in the shared folder, so the path stays missing. The read must
        // return the defaults and not fail.
        QCOMPARE(describe(ReadSettings(m_dir.filePath(QStringLiteral("none.ini")))), describe(StoredSettings()));
        // A folder in the file's place reads as no file.
        QCOMPARE(describe(ReadSettings(m_dir.path())), describe(StoredSettings()));
    }

    // init has removed the file, so the save must create the section itself. The comparison covers
    // the whole file: the order of the six keys, CR LF after each line, and no host line, since
    // host is read but not saved here.
    void writeFreshFile()
    {
        StoredSettings s;
        // The record holds the name as ANSI bytes. The expected text is built from these same
        // bytes, so the check does not depend on how they are encoded.
        s.filename = Ansi::fromUnicode(u"D:\\关键词\\广州.txt");
        s.process = 4;
        s.quchong = true;
        s.speed = 1500; // written as given, not clamped
        s.maxpage = 0;
        WriteSettings(m_path, s);
        QCOMPARE(contents(), "[config]\r\nfilename=" + s.filename +
                                 "\r\nprocess=4\r\nquchong=1\r\nautosave=0\r\nspeed=1500\r\nmaxpage=0\r\n");
    }

    void writeKeepsTheRest()
    {
        // The key spelled "Speed = 3" is replaced where it stands and comes out as "speed=5". The
        // keys not found are added after the section's last line, before the blank line, and so do
        // not land under [window]. The remark and the host line stay byte for byte.
        put("; mine\r\n[config]\r\nhost=127.0.0.1:8080\r\nSpeed = 3\r\n\r\n[window]\r\nleft=10\r\n");
        StoredSettings s;
        s.process = -2;
        s.autosave = true;
        WriteSettings(m_path, s);
        QCOMPARE(contents(), QByteArray("; mine\r\n[config]\r\nhost=127.0.0.1:8080\r\nspeed=5\r\nfilename=\r\n"
                                        "process=-2\r\nquchong=0\r\nautosave=1\r\nmaxpage=76\r\n\r\n[window]\r\n"
                                        "left=10\r\n"));
        QCOMPARE(ReadSettings(m_path).host, QByteArray("127.0.0.1:8080"));
    }

    // Whatever the file's line ends, and whatever the filename holds, every
    // key written reads back and no other key changes.
    void writeThenRead_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("filename");
        QTest::addColumn<QByteArray>("expected");
        // The part shared by most rows, matching what the test saves. Host is left off because a
        // save does not write it: it comes from the old file or from the default.
        const QByteArray written = "filename=k.txt process=4 quchong=1 autosave=0 speed=9 maxpage=20 ";
        QTest::newRow("last line ending in a lone CR") << QByteArray("[config]\r\nspeed=3\r") << QByteArray("k.txt")
                                                       << written + "host=www.baidu.com";
        QTest::newRow("CR line ends") << QByteArray("[config]\rhost=127.0.0.1:8080\rspeed=3\r")
                                      << QByteArray("k.txt") << written + "host=127.0.0.1:8080";
        // The last line has no break of its own. One must be added before the new keys, or the
        // first of them would run on into the host value.
        QTest::newRow("LF line ends, no break at the end") << QByteArray("[config]\nhost=127.0.0.1:8080")
                                                           << QByteArray("k.txt") << written + "host=127.0.0.1:8080";
        QTest::newRow("line feeds in the filename add no key")
            << QByteArray("[config]\r\nspeed=3\r\n") << QByteArray("k\nhost=127.0.0.1:18089\n.txt")
            << QByteArray("filename=khost=127.0.0.1:18089.txt process=4 quchong=1 autosave=0 speed=9 maxpage=20 "
                          "host=www.baidu.com");
        QTest::newRow("a line break cannot replace the host")
            << QByteArray("[config]\r\nhost=127.0.0.1:8080\r\n") << QByteArray("k\r\n[config]\r\nhost=evil")
            << QByteArray("filename=k[config]host=evil process=4 quchong=1 autosave=0 speed=9 maxpage=20 "
                          "host=127.0.0.1:8080");
        // A read trims blanks around unprotected values, so the save must write the name in a form
        // that survives this. The expected text has two blanks before "process": one ends the
        // filename and one is the separator describe adds.
        QTest::newRow("blanks around the filename kept") << QByteArray() << QByteArray(" k.txt ")
                                                         << QByteArray("filename= k.txt  process=4 quchong=1 "
                                                                       "autosave=0 speed=9 maxpage=20 "
                                                                       "host=www.baidu.com");
    }

    void writeThenRead()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, filename);
        QFETCH(QByteArray, expected);
        put(before);
        // autosave is not set and stays at its default, which is why the expected strings have
        // autosave=0.
        StoredSettings s;
        s.filename = filename;
        s.process = 4;
        s.quchong = true;
        s.speed = 9;
        s.maxpage = 20;
        WriteSettings(m_path, s);
        QCOMPARE(describe(ReadSettings(m_path)), expected);
    }

    // Every line a save writes or rewrites ends in CR LF, so a reader that
    // splits the file on CR LF alone (the profile file's own form) finds
    // each key as its own line, whatever ended the lines before.
    void writtenKeysReadSplitOnCrLf_data()
    {
        QTest::addColumn<QByteArray>("before");
        // Both old values differ as text from what is saved, but read as the same settings: 0x03
        // is 3, and 200 is pulled down to 76. A save that skipped keys whose value seems unchanged
        // would leave the old lines and fail here.
        QTest::newRow("lone CRs") << QByteArray("[config]\rspeed=0x03\rmaxpage=200\r");
        QTest::newRow("lone LFs") << QByteArray("[config]\nspeed=0x03\nmaxpage=200\n");
        QTest::newRow("lone CRs, no break at the end") << QByteArray("[config]\rmaxpage=200\rspeed=0x03");
        QTest::newRow("CR LF") << QByteArray("[config]\r\nspeed=0x03\r\nmaxpage=200\r\n");
    }

    void writtenKeysReadSplitOnCrLf()
    {
        QFETCH(QByteArray, before);
        put(before);
        StoredSettings s;
        s.filename = "k.txt";
        s.speed = 3;
        s.maxpage = 76;
        WriteSettings(m_path, s);
        // Splitting on LF leaves a CR at the end of each piece that was closed by CR LF. Pieces
        // without it, such as the empty one after the last break, are passed over.
        const QList<QByteArray> lines = contents().split('\n');
        QStringList found;
        for (const QByteArray &line : lines) {
            if (!line.endsWith('\r'))
                continue;
            const QByteArray content = line.chopped(1);
            if (content.contains('\r'))
                continue; // a lone CR inside: not a line of its own to this reader
            found.append(QString::fromLatin1(content));
        }
        // Matched by prefix and not in full, so "process=" accepts any value there. On failure the
        // file is shown percent-encoded, which makes its CR and LF bytes visible in the message.
        for (const char *key : {"filename=k.txt", "process=", "quchong=0", "autosave=0", "speed=3", "maxpage=76"})
            QVERIFY2(std::any_of(found.cbegin(), found.cend(),
                                 [key](const QString &l) { return l.startsWith(QLatin1String(key)); }),
                     qPrintable(QLatin1String(key) + QLatin1String(" in ") + QString::fromLatin1(contents().toPercentEncoding())));
    }

    // Running as root, a read-only folder or file does not stop writes, so
    // the refused writes come from a folder that is missing or is a file,
    // or from a refused final rename.
    void writeRefused_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("renameRefused");
        QTest::newRow("missing folder") << QStringLiteral("gone/harvelo.ini") << false;
        QTest::newRow("a file in the folder's place") << QStringLiteral("plain/harvelo.ini") << false;
        QTest::newRow("the final rename refused") << QStringLiteral("harvelo.ini") << true;
    }

    void writeRefused()
    {
        QFETCH(QString, relative);
        QFETCH(bool, renameRefused);
        // Gives the second row a plain file where its path needs a folder. The folder is shared by
        // all rows, so "plain" stays behind, and opening it again just truncates it.
        QFile plain(m_dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString path = m_dir.filePath(relative);
        const QString expected = QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path);
        if (!renameRefused) {
            QCOMPARE(failureOf([&] { WriteSettings(path, StoredSettings()); }), expected);
            return;
        }
#ifdef HARVELO_CAN_REFUSE_RENAME
        const QByteArray old = "[config]\r\nspeed=3\r\n";
        put(old);
        QString message;
        {
            // The refusal lives only inside this block. The message is kept outside it so that the
            // comparisons and the file read below run after it has ended.
            RenameRefusal refusal;
            message = failureOf([&] { WriteSettings(path, StoredSettings()); });
        }
        QCOMPARE(message, expected);
        QCOMPARE(contents(), old);
#else
        QSKIP("needs the C library's rename to stand in for");
#endif
    }

    // A save refused halfway (the disk fills up) leaves the old settings
    // whole: never the first keys new and the rest old.
    void writeRefusedHalfway()
    {
#ifdef Q_OS_LINUX
        const QByteArray old = "[config]\r\nfilename=old.txt\r\nprocess=7\r\nspeed=3\r\n";
        put(old);
        // A file size limit stands in for the full disk: the new file's
        // first keys fit, the rest do not.
        const QByteArray firstThree = "[config]\r\nfilename=k.txt\r\nprocess=0\r\nquchong=1\r\n";
        // The header and three keys take 48 bytes, so the limit set below is 52. The full set of
        // six keys needs 81, so the write must fail partway. The old file is 48 bytes and is
        // within the limit.
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the save can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
        // set again without special rights.
        small.rlim_cur = rlim_t(firstThree.size() + 4);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        StoredSettings s;
        s.filename = "k.txt";
        s.quchong = true;
        const QString message = failureOf([&] { WriteSettings(m_path, s); });
        // Limit and signal handler go back before the comparisons, because a failing QCOMPARE
        // returns at once and would leave the small limit in force for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(message, QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(m_path));
        QCOMPARE(contents(), old);
        // Hidden files are listed as well, so a half-written file left beside the settings under a
        // name starting with "harvelo" would show up. The pattern leaves out files that other
        // tests put in the shared folder.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("harvelo*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("harvelo.ini")});
#else
        QSKIP("needs a per-process file size limit");
#endif
    }

    void exclusionFilesReadBack_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("none") << QStringList{};
        // "=" and ";" have a meaning of their own in an ini file and blanks can be trimmed, so
        // each must come back as part of the path. The order of the list is compared too.
        QTest::newRow("Chinese names, blanks, = and ;")
            << QStringList{QStringLiteral("/home/王/已联系.txt"), QStringLiteral("/data/拒绝 联系=1;2.csv")};
    }

    void exclusionFilesReadBack()
    {
        QFETCH(QStringList, files);
        put("[config]\r\nspeed=9\r\n");
        WriteExclusionFileList(m_path, files);
        QCOMPARE(ReadExclusionFileList(m_path), files);
        // The other keys stay, and the six keys' write leaves the list alone.
        QCOMPARE(ReadSettings(m_path).speed, 9);
        WriteSettings(m_path, StoredSettings{});
        QCOMPARE(ReadExclusionFileList(m_path), files);
    }

    void aShorterExclusionListHidesTheKeysPastIt()
    {
        // The list is kept as a count under paichu and one numbered key per file, starting at
        // paichu1. Going from three entries to one must not bring /b.txt or /c.txt back from the
        // old second and third keys.
        WriteExclusionFileList(m_path, {QStringLiteral("/a.txt"), QStringLiteral("/b.txt"), QStringLiteral("/c.txt")});
        WriteExclusionFileList(m_path, {QStringLiteral("/c.txt")});
        QCOMPARE(ReadExclusionFileList(m_path), QStringList{QStringLiteral("/c.txt")});
        // A count the file does not back, or no number, reads what is there.
        put("[config]\r\npaichu=3\r\npaichu1=/x.txt\r\n");
        QCOMPARE(ReadExclusionFileList(m_path), QStringList{QStringLiteral("/x.txt")});
        // A count that is no number acts as 0, so the entry under paichu1 is not looked at. In the
        // case before, the count 3 stops at the one entry that exists.
        put("[config]\r\npaichu=abc\r\npaichu1=/x.txt\r\n");
        QCOMPARE(ReadExclusionFileList(m_path), QStringList{});
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file must be included
// after the class, because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
