// The profile file: what reads give, and that writes touch only their key.
#include "base/AnsiText.h"
#include "base/IniFile.h"

#include "support/FailingReads.h"
#include "support/Files.h"
#include "support/FifoWriter.h"
#include "support/RefusedRename.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Checks IniFile against exact bytes: a test puts a profile in place, reads or writes keys through
// IniFile, then compares the value returned or the whole file. Most tests come as a table of rows
// and a function that runs once for each row. They share one folder and one path in it; init
// deletes the file at that path before each run, but other things a test makes in the folder stay
// for the tests after it. The later tests make the write fail on purpose, and check that it says
// so, that the old file is still there and that no temporary file is left beside it.
class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    // A failed QVERIFY in here records the failure and returns from put alone, so the calling test
    // still runs its next line.
    void put(const QByteArray &content) { QVERIFY(writeBytes(m_path, content)); }
    QByteArray contents() const { return fileBytes(m_path); }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // what the row before it wrote. The result of remove is not checked, since often there is no
    // file yet.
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
        // "<default>" is the fallback that read() passes in, so a row expecting it says the key
        // was not found. An empty expected value says something else: the key was found, with
        // nothing in it.
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("missing section") << QByteArray("[other]\r\nspeed=7\r\n") << QByteArray("config")
                                         << QByteArray("speed") << QByteArray("<default>");
        QTest::newRow("missing key") << QByteArray("[config]\r\nmaxpage=7\r\n") << QByteArray("config")
                                     << QByteArray("speed") << QByteArray("<default>");
        QTest::newRow("plain") << QByteArray("[config]\r\nspeed=7\r\n") << QByteArray("config") << QByteArray("speed")
                               << QByteArray("7");
        QTest::newRow("names without case") << QByteArray("[CONFIG]\r\nSpeed=7\r\n") << QByteArray("config")
                                            << QByteArray("SPEED") << QByteArray("7");
        // Blanks and tabs go from both ends of the section name, the key and the value, but the
        // one inside stays: "  7 8 \t" gives "7 8".
        QTest::newRow("blanks around names and value")
            << QByteArray("  [ config ]  \r\n  speed \t=  7 8 \t\r\n") << QByteArray("config") << QByteArray("speed")
            << QByteArray("7 8");
        // The blank before the opening quote is dropped, then the pair of quotes, and what was
        // inside is kept as it is, its own end blanks included. The backslash is an ordinary
        // character, no escape.
        QTest::newRow("double quotes") << QByteArray("[config]\r\nfilename = \" C:\\a b.txt \"\r\n")
                                       << QByteArray("config") << QByteArray("filename")
                                       << QByteArray(" C:\\a b.txt ");
        QTest::newRow("single quotes") << QByteArray("[config]\r\nfilename='x'\r\n") << QByteArray("config")
                                       << QByteArray("filename") << QByteArray("x");
        // Only the same quote at both ends makes a pair. This value opens with a double quote and
        // closes with a single one, so both characters belong to it.
        QTest::newRow("unmatched quotes stay") << QByteArray("[config]\r\nfilename=\"x'\r\n") << QByteArray("config")
                                               << QByteArray("filename") << QByteArray("\"x'");
        QTest::newRow("empty value") << QByteArray("[config]\r\nfilename=\r\n") << QByteArray("config")
                                     << QByteArray("filename") << QByteArray("");
        QTest::newRow("LF line ends") << QByteArray("[a]\nx=1\n[config]\nspeed=9\n") << QByteArray("config")
                                      << QByteArray("speed") << QByteArray("9");
        // The section asked for exists but is empty. The speed=1 above its header belongs to [a]
        // and must not be found.
        QTest::newRow("key of another section") << QByteArray("[a]\r\nspeed=1\r\n[config]\r\n")
                                                << QByteArray("config") << QByteArray("speed")
                                                << QByteArray("<default>");
        // The two names differ only in case, so they are the same key, and the upper line wins.
        QTest::newRow("first of two equal keys") << QByteArray("[config]\r\nspeed=1\r\nSPEED=2\r\n")
                                                 << QByteArray("config") << QByteArray("speed") << QByteArray("1");
        QTest::newRow("comment is no key") << QByteArray("[config]\r\n;speed=1\r\n#speed=2\r\n")
                                           << QByteArray("config") << QByteArray("speed")
                                           << QByteArray("<default>");
        QTest::newRow("last line without a break") << QByteArray("[config]\r\nspeed=3") << QByteArray("config")
                                                   << QByteArray("speed") << QByteArray("3");
        // The value is handed back as bytes, not decoded: the same converted path goes into the
        // file and is expected out of it.
        const QByteArray path = Ansi::fromUnicode(u"D:\\关键词\\广州.txt");
        QTest::newRow("GBK value") << "[config]\r\nfilename=" + path + "\r\n" << QByteArray("config")
                                   << QByteArray("filename") << path;
        // A value over the limit is cut, not refused: of 3000 bytes the first 2047 come back and
        // 953 are dropped.
        const QByteArray longValue(3000, 'v');
        QTest::newRow("cut to 2047 bytes") << "[config]\r\nfilename=" + longValue + "\r\n" << QByteArray("config")
                                           << QByteArray("filename") << QByteArray(2047, 'v');
        QTest::newRow("empty quotes") << QByteArray("[config]\r\nfilename=\"\"\r\n") << QByteArray("config")
                                      << QByteArray("filename") << QByteArray("");
        // "spe" matches the first three bytes of "speed", so a comparison that stopped at the
        // shorter name would wrongly find 7. The next row asks the same of section names.
        QTest::newRow("a shorter key is another key") << QByteArray("[config]\r\nspe=7\r\n") << QByteArray("config")
                                                   << QByteArray("speed") << QByteArray("<default>");
        QTest::newRow("a shorter section is another section") << QByteArray("[con]\r\nspeed=7\r\n")
                                                           << QByteArray("config") << QByteArray("speed")
                                                           << QByteArray("<default>");
        // Z is the end of the range of letters to fold; a range that stopped one short would pass
        // the other rows and fail here.
        QTest::newRow("Z folds too") << QByteArray("[config]\r\nSIZE=7\r\n") << QByteArray("config")
                                     << QByteArray("size") << QByteArray("7");

        // GBK names: a trail byte can look like an ASCII letter, but it is
        // part of its character and never folded.
        QTest::newRow("GBK trail byte A is not a") << QByteArray("[config]\r\n\x81\x41=7\r\n") << QByteArray("config")
                                                   << QByteArray("\x81\x61") << QByteArray("<default>");
        // FE is the highest lead byte of GBK and 81, in the row above, the lowest, so the two rows
        // cover both ends of the range.
        QTest::newRow("GBK trail byte after lead FE is not folded")
            << QByteArray("[config]\r\n\xFE\x41=7\r\n") << QByteArray("config") << QByteArray("\xFE\x61")
            << QByteArray("<default>");
        // No letter case is involved here: the two names share the lead byte B9, and a comparison
        // of lead bytes alone would take them for equal.
        QTest::newRow("GBK characters differing in the trail byte")
            << QByteArray("[config]\r\n\xB9\xA4=7\r\n") << QByteArray("config") << QByteArray("\xB9\xA5")
            << QByteArray("<default>");
        // After the two bytes of a character the folding must start again, so the A here equals a.
        // The literal is split in two because a hex escape takes in every hex digit after it, and
        // A is one.
        QTest::newRow("ASCII after a GBK character folds") << QByteArray("[config]\r\n\xB9\xA4" "A=7\r\n")
                                                           << QByteArray("config") << QByteArray("\xB9\xA4" "a")
                                                           << QByteArray("7");
        // The last byte announces a pair, but the name ends there. It has to be compared as it
        // stands, without reaching for a byte past the end, while "ab" before it still folds.
        QTest::newRow("name ending in a lone lead byte") << QByteArray("[config]\r\nab\xB9=7\r\n")
                                                         << QByteArray("config") << QByteArray("AB\xB9")
                                                         << QByteArray("7");

        // Lines and their ends.
        QTest::newRow("file starting with a line feed") << QByteArray("\n[config]\nspeed=7\n") << QByteArray("config")
                                                        << QByteArray("speed") << QByteArray("7");
        // The name then runs to the end of the line, so "[config" opens the section config.
        QTest::newRow("section header without ]") << QByteArray("[config\r\nspeed=7") << QByteArray("config")
                                                  << QByteArray("speed") << QByteArray("7");
        // Asking for the empty name must not find the line whose name is empty; the default comes
        // back.
        QTest::newRow("=x is no key") << QByteArray("[config]\r\n=x\r\n") << QByteArray("config") << QByteArray("")
                                      << QByteArray("<default>");
        QTest::newRow("CR alone ends a line") << QByteArray("[config]\rspeed=7\rmaxpage=9\r") << QByteArray("config")
                                              << QByteArray("maxpage") << QByteArray("9");
        // Only CR followed by LF counts as one break. Here the LF ends the header, the CR ends an
        // empty line, and speed=7 is still found after it.
        QTest::newRow("LF CR is two breaks") << QByteArray("[config]\n\rspeed=7") << QByteArray("config")
                                             << QByteArray("speed") << QByteArray("7");
    }

    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        put(content);
        QCOMPARE(IniFile(m_path).readString(section, key, "<default>"), expected);

        // Read among other keys from one read of the file, each key gets the
        // same value, or its own default, in the order asked.
        const QList<QByteArray> together =
            IniFile(m_path).readStrings(section, {{"absent", "<a>"}, {key, "<default>"}, {key, "<b>"}});
        // "absent" is in none of the rows, so it gives its own "<a>". A key that is found gives
        // the same value twice, as in "<a>", "7", "7"; a missing one gives each request's own
        // default: "<a>", "<default>", "<b>". No row may therefore store the text "<default>" as a
        // real value.
        QCOMPARE(together, (QList<QByteArray>{"<a>", expected, expected == "<default>" ? "<b>" : expected}));
    }

    void readMissingFileGivesDefault()
    {
        // init has just removed the file, so nothing is at this path. The second call goes
        // further, to a folder that does not exist either; both read like a profile without the
        // key.
        QCOMPARE(IniFile(m_path).readString("config", "speed", "5"), QByteArray("5"));
        QCOMPARE(IniFile(m_dir.filePath(QStringLiteral("no/such.ini"))).readString("config", "speed", "5"),
                 QByteArray("5"));
    }

    // The section is no column: write() always writes to "config". "after" is the whole file, so a
    // row also fails when a byte outside the written line changes.
    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("after");

        // speed stands in two sections, and the one to change has other case, an indent and blanks
        // around it. A write that searched by key alone would hit the 99 of [other].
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
        // The line is written anew, not patched: "  Speed = 7  " becomes "speed=12", in the
        // caller's spelling and without the blanks. The header keeps its own case.
        QTest::newRow("replace, all else byte for byte")
            << busy << QByteArray("speed") << QByteArray("12")
            << QByteArray("; settings\r\n[other]\r\nspeed = 99\r\n\r\n[Config]\r\nspeed=12\r\n; a comment\r\n"
                          "maxpage=76\r\n\r\n[last]\r\nx=1\r\n");
        // The new line goes straight after maxpage=76, not before [last], so the empty line that
        // parts the sections stays where it was.
        QTest::newRow("add after the section's last key")
            << busy << QByteArray("process") << QByteArray("4")
            << QByteArray("; settings\r\n[other]\r\nspeed = 99\r\n\r\n[Config]\r\n  Speed = 7  \r\n; a comment\r\n"
                          "maxpage=76\r\nprocess=4\r\n\r\n[last]\r\nx=1\r\n");
        QTest::newRow("add to an empty section") << QByteArray("[config]\r\n[b]\r\ny=2\r\n") << QByteArray("speed")
                                                 << QByteArray("5")
                                                 << QByteArray("[config]\r\nspeed=5\r\n[b]\r\ny=2\r\n");
        // The last line has no break, so one is added first; without it the header would run on as
        // "y=2[config]" and be part of the value of y.
        QTest::newRow("add the section at the end") << QByteArray("[b]\r\ny=2") << QByteArray("speed")
                                                    << QByteArray("5")
                                                    << QByteArray("[b]\r\ny=2\r\n[config]\r\nspeed=5\r\n");
        QTest::newRow("add after a last line without a break")
            << QByteArray("[config]\r\nspeed=5") << QByteArray("maxpage") << QByteArray("76")
            << QByteArray("[config]\r\nspeed=5\r\nmaxpage=76\r\n");
        QTest::newRow("LF file keeps its other lines") << QByteArray("# c\n[config]\nspeed=1\nmaxpage=2\n")
                                                       << QByteArray("speed") << QByteArray("3")
                                                       << QByteArray("# c\n[config]\r\nspeed=3\r\nmaxpage=2\n");
        // An empty value is written as a key with nothing after the "=", which reads back as empty
        // and not as the default. No break comes before the header when there is no line above it.
        QTest::newRow("empty file") << QByteArray() << QByteArray("filename") << QByteArray("")
                                    << QByteArray("[config]\r\nfilename=\r\n");
        // The quotes belonged to the old value. The new one needs none, so none are written.
        QTest::newRow("quoted value replaced") << QByteArray("[config]\r\nfilename=\"a b\"\r\n")
                                               << QByteArray("filename") << QByteArray("c")
                                               << QByteArray("[config]\r\nfilename=c\r\n");
        // The place for a new key is after the last line that is a key, so a comment closing the
        // section ends up below it.
        QTest::newRow("new key before a ; comment, which is no key")
            << QByteArray("[config]\r\nspeed=1\r\n;note=x\r\n") << QByteArray("maxpage") << QByteArray("76")
            << QByteArray("[config]\r\nspeed=1\r\nmaxpage=76\r\n;note=x\r\n");
        QTest::newRow("new key before a # comment, which is no key")
            << QByteArray("[config]\r\nspeed=1\r\n#note=x\r\n") << QByteArray("maxpage") << QByteArray("76")
            << QByteArray("[config]\r\nspeed=1\r\nmaxpage=76\r\n#note=x\r\n");
        // With no real key in the section the new one goes right below the header, as in an empty
        // section.
        QTest::newRow("new key before a line =x, which is no key")
            << QByteArray("[config]\r\n=x\r\n") << QByteArray("speed") << QByteArray("5")
            << QByteArray("[config]\r\nspeed=5\r\n=x\r\n");

        // Whatever a value holds, it stays one value on one line.
        QTest::newRow("line feeds in a value add no key")
            << QByteArray("[config]\r\nspeed=5\r\n") << QByteArray("filename")
            << QByteArray("k\nhost=127.0.0.1:18089\n.txt")
            << QByteArray("[config]\r\nspeed=5\r\nfilename=khost=127.0.0.1:18089.txt\r\n");
        // Each CR and LF is taken out and the rest closes up: "a\r\n[x]\rspeed=9" becomes
        // "a[x]speed=9". Written as given it would open a section [x] with a speed of its own.
        QTest::newRow("CR and LF in a value start no section")
            << QByteArray("[config]\r\nspeed=5\r\n") << QByteArray("filename") << QByteArray("a\r\n[x]\rspeed=9")
            << QByteArray("[config]\r\nspeed=5\r\nfilename=a[x]speed=9\r\n");
        // The reader trims bare values, so this one would come back as "a b". In quotes it
        // survives, since the reader drops the pair and keeps what is inside.
        QTest::newRow("blanks at the ends kept in quotes") << QByteArray("[config]\r\n") << QByteArray("filename")
                                                           << QByteArray(" a b\t")
                                                           << QByteArray("[config]\r\nfilename=\" a b\t\"\r\n");
        QTest::newRow("a blank at the front alone kept in quotes")
            << QByteArray("[config]\r\n") << QByteArray("filename") << QByteArray(" x")
            << QByteArray("[config]\r\nfilename=\" x\"\r\n");
        // Written bare, these two characters would be read as an empty value in quotes. With a
        // pair around them the file holds four quotes; the reader removes the outer two and gives
        // back the two that were meant.
        QTest::newRow("two quotes are a quoted value") << QByteArray("[config]\r\n") << QByteArray("filename")
                                                       << QByteArray("\"\"")
                                                       << QByteArray("[config]\r\nfilename=\"\"\"\"\r\n");
        // Whichever quotes the value has, the added pair is double, so 'a' is stored as "'a'" and
        // loses only the outer pair when read.
        QTest::newRow("a quoted value keeps its quotes") << QByteArray("[config]\r\n") << QByteArray("filename")
                                                         << QByteArray("'a'")
                                                         << QByteArray("[config]\r\nfilename=\"'a'\"\r\n");
        // The quote has no partner at the other end, so the reader leaves it alone and no pair is
        // needed to protect it.
        QTest::newRow("one quote alone is written as it is") << QByteArray("[config]\r\n") << QByteArray("filename")
                                                             << QByteArray("\"a")
                                                             << QByteArray("[config]\r\nfilename=\"a\r\n");

        // The line a key or section is added after ends in CR LF, whatever
        // ended it (a reader that knows only CR LF would otherwise read the
        // new line as part of its value); lone CRs and LFs elsewhere stay.
        QTest::newRow("add after a last line ending in a lone CR")
            << QByteArray("[config]\r\nspeed=3\r") << QByteArray("filename") << QByteArray("k.txt")
            << QByteArray("[config]\r\nspeed=3\r\nfilename=k.txt\r\n");
        // Only the LF of speed=3 turns into CR LF, being the line just above the new key; the
        // header keeps its bare LF.
        QTest::newRow("add after a last line ending in a lone LF")
            << QByteArray("[config]\nspeed=3\n") << QByteArray("filename") << QByteArray("k.txt")
            << QByteArray("[config]\nspeed=3\r\nfilename=k.txt\r\n");
        // The key goes into the middle of the file, so one CR changes, the one after speed=3.
        // Those in the comment, after the header and in [b] are copied as they are.
        QTest::newRow("add after a lone CR, the other lone CRs kept")
            << QByteArray("; a\rb\r\n[config]\rspeed=3\r[b]\ry=2\r") << QByteArray("filename") << QByteArray("k.txt")
            << QByteArray("; a\rb\r\n[config]\rspeed=3\r\nfilename=k.txt\r\n[b]\ry=2\r");
        // The line above the new header belongs to another section, yet its break is changed all
        // the same, as it is now the neighbour of a written line.
        QTest::newRow("add the section after a lone CR") << QByteArray("[b]\ry=2\r") << QByteArray("speed")
                                                         << QByteArray("5")
                                                         << QByteArray("[b]\ry=2\r\n[config]\r\nspeed=5\r\n");
        QTest::newRow("add the section after a lone LF") << QByteArray("[b]\ny=2\n") << QByteArray("speed")
                                                         << QByteArray("5")
                                                         << QByteArray("[b]\ny=2\r\n[config]\r\nspeed=5\r\n");
        // Two breaks change for one replaced value: that of the header above and that of the line
        // itself. maxpage=9, below, keeps its lone CR.
        QTest::newRow("replace in a CR file") << QByteArray("[config]\rspeed=3\rmaxpage=9\r") << QByteArray("speed")
                                              << QByteArray("4")
                                              << QByteArray("[config]\r\nspeed=4\r\nmaxpage=9\r");
        // A line the program rewrites ends in CR LF too, and so does the
        // line before it; the other lines keep their breaks.
        QTest::newRow("replace a line ending in a lone LF")
            << QByteArray("[config]\nspeed=3\nmaxpage=9\n") << QByteArray("maxpage") << QByteArray("76")
            << QByteArray("[config]\nspeed=3\r\nmaxpage=76\r\n");
        QTest::newRow("replace a last line without a break")
            << QByteArray("[config]\r\nspeed=5") << QByteArray("speed") << QByteArray("7")
            << QByteArray("[config]\r\nspeed=7\r\n");
    }

    // Each row is checked in three ways: the bytes of the file, the value read back, and the other
    // keys compared with what they gave before.
    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, after);
        put(before);
        // The same object writes and then reads, so its reads have to show the file as it is after
        // the write.
        IniFile ini(m_path);
        QVERIFY(ini.writeString("config", key, value));
        QCOMPARE(contents(), after);
        // The value reads back as written, less its line breaks ...
        QByteArray readBack = value;
        readBack.replace('\r', QByteArray()).replace('\n', QByteArray());
        QCOMPARE(ini.readString("config", key, "<default>"), readBack);
        // ... and every other key reads as it did.
        for (const QByteArray other : {"filename", "process", "speed", "maxpage", "host", "x"}) {
            // The written key is passed over in all three sections, not just in config; a change
            // to its namesake elsewhere shows in the comparison of the whole file above.
            if (other == key)
                continue;
            // The names include those that the rows with line breaks try to slip in, the key host
            // and the section x. The expected value is looked up in the old bytes, so a key that
            // was absent must still give the default.
            for (const QByteArray section : {"config", "x", "b"})
                QCOMPARE(ini.readString(section, other, "<default>"),
                         IniFile::valueIn(before, section, other, "<default>"));
        }
    }

    // All keys of one write land in one whole-file write, in the order given.
    void writeSeveral()
    {
        put("; mine\r\n[config]\r\nspeed=3\r\n");
        IniFile ini(m_path);
        // speed exists and is replaced where it stands, though it is named second. filename goes
        // below it as a new last key, and process below that, so new keys keep the order of the
        // list.
        QVERIFY(ini.writeStrings("config", {{"filename", "a.txt"}, {"speed", "9"}, {"process", "4"}}));
        QCOMPARE(contents(), QByteArray("; mine\r\n[config]\r\nspeed=9\r\nfilename=a.txt\r\nprocess=4\r\n"));
    }

    // A name the reader would not find as itself is refused, and the file
    // is left alone: it could otherwise invent or hide other keys.
    void refusedNames_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        // Written out, this would be the line "host=x=1", which reads as the key host with the
        // value "x=1".
        QTest::newRow("= in a key") << QByteArray("config") << QByteArray("host=x");
        // The line feed would split the entry in two, and the second line, "host=1", would be a
        // key nobody asked for.
        QTest::newRow("line feed in a key") << QByteArray("config") << QByteArray("a\nhost");
        QTest::newRow("CR in a key") << QByteArray("config") << QByteArray("a\rhost");
        QTest::newRow("empty key") << QByteArray("config") << QByteArray("");
        // The line would begin with a bracket and count as a header, so the keys below it would
        // fall out of [config].
        QTest::newRow("key read as a section") << QByteArray("config") << QByteArray("[x]");
        QTest::newRow("key read as a comment") << QByteArray("config") << QByteArray(";speed");
        QTest::newRow("key read as a # comment") << QByteArray("config") << QByteArray("#speed");
        // The reader strips blanks around names, so this key would be found as "speed" and clash
        // with the one already there.
        QTest::newRow("blank before a key") << QByteArray("config") << QByteArray(" speed");
        QTest::newRow("tab after a key") << QByteArray("config") << QByteArray("speed\t");
        QTest::newRow("] in a section") << QByteArray("a]b") << QByteArray("speed");
        // The first part, "[a", is a valid header even without its bracket, and the second would
        // open another [config].
        QTest::newRow("line feed in a section") << QByteArray("a\n[config") << QByteArray("speed");
        QTest::newRow("blank after a section") << QByteArray("config ") << QByteArray("speed");
    }

    void refusedNames()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        const QByteArray before = "[config]\r\nspeed=7\r\n";
        put(before);
        QVERIFY(!IniFile(m_path).writeString(section, key, "1"));
        // The first pair is a good one and stands before the refused name. It must not be written
        // either: a list is taken whole or not at all.
        QVERIFY(!IniFile(m_path).writeStrings(section, {{"maxpage", "9"}, {key, "1"}}));
        QCOMPARE(contents(), before);
    }

    // The first write has to make the file and the section, the second finds both and only adds a
    // line.
    void writeCreatesFile()
    {
        IniFile ini(m_path);
        QVERIFY(ini.writeString("config", "filename", Ansi::fromUnicode(u"广州.txt")));
        QVERIFY(ini.writeString("config", "process", "0"));
        QCOMPARE(contents(), "[config]\r\nfilename=" + Ansi::fromUnicode(u"广州.txt") + "\r\nprocess=0\r\n");
        // Hidden files are listed too, so a temporary file left by either write would show. This
        // lists every file in the shared folder, so it has to run before writeRefused, which
        // leaves one named "plain" there; Qt Test runs the functions in the order they are
        // declared.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("finder.ini")});
    }

    // Running as root, a read-only folder or file would not stop the write,
    // so the refusals here come from paths nothing can be created under.
    void writeRefused_data()
    {
        QTest::addColumn<QString>("relative");
        // Picks the branch in writeRefused(): false for paths that cannot be written at all, true
        // for a good path where only the last step fails.
        QTest::addColumn<bool>("renameRefused");
        QTest::newRow("missing folder") << QStringLiteral("nofolder/finder.ini") << false;
        QTest::newRow("a file where the folder should be") << QStringLiteral("plain/finder.ini") << false;
        QTest::newRow("a folder where the file should be") << QStringLiteral("sub") << false;
        QTest::newRow("the final rename refused") << QStringLiteral("finder.ini") << true;
    }

    void writeRefused()
    {
        QFETCH(QString, relative);
        QFETCH(bool, renameRefused);
        // "plain" and "sub" are made again for each row, since a row can be run alone. init does
        // not remove them, so opening and mkpath must also succeed when they are already there,
        // and they do.
        QFile plain(m_dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
        const QString path = m_dir.filePath(relative);
        if (!renameRefused) {
            QVERIFY(!IniFile(path).writeString("config", "speed", "5"));
            // For the row "sub" the path must still be a folder; for the other two nothing may
            // have appeared there. The early return lets these rows run even in builds that cannot
            // refuse a rename.
            QVERIFY(QFileInfo(path).isDir() || !QFileInfo::exists(path));
            return;
        }
#ifdef HARVELO_CAN_REFUSE_RENAME
        const QByteArray old = "[config]\r\nspeed=3\r\n";
        QVERIFY(writeBytes(path, old));
        // Starts as true, so only a false that the write returned can pass the check below.
        bool written = true;
        {
            // The block ends the refusal right after the write, before the checks look at the
            // folder.
            RenameRefusal refusal;
            written = IniFile(path).writeStrings("config", {{"speed", "5"}, {"maxpage", "9"}});
        }
        QVERIFY(!written);
        QCOMPARE(fileBytes(path), old);
        // The name filter leaves out "plain", made above, but still shows a leftover whose name
        // begins like that of the target.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("finder*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("finder.ini")});
#else
        QSKIP("needs the C library's rename to stand in for");
#endif
    }

    // A read that fails partway through the file is no empty file: writing
    // a key then would put a file of that key alone in place of the old one.
    void writeAfterAFailedReadRefused_data()
    {
        QTest::addColumn<int>("readable");
        QTest::newRow("the first read fails") << 0;
        QTest::newRow("a read after the first section fails") << 10;
    }

    void writeAfterAFailedReadRefused()
    {
#ifdef HARVELO_CAN_FAIL_READS
        QFETCH(int, readable);
        // The write is meant for [config], but there is a key after speed and a whole section
        // after that. If the part read before the failure were taken for the full file, maxpage
        // and [other] would be gone.
        const QByteArray old = "[config]\r\nspeed=3\r\nmaxpage=9\r\n[other]\r\nkept=1\r\n";
        put(old);
        bool written = true;
        {
            const ReadFailure failure(m_path, readable);
            written = IniFile(m_path).writeString("config", "process", "7");
        }
        QVERIFY(!written);
        QCOMPARE(contents(), old);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("finder*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("finder.ini")});
#else
        QSKIP("needs the C library's read to stand in for");
#endif
    }

    // A FIFO where the settings file should be is not read (it would hold
    // the program until something writes to it) and is not replaced by a
    // regular file.
    void writeIntoAFifoRefused()
    {
#ifdef Q_OS_UNIX
        // A writer answers any reader, so that reading the FIFO cannot hang
        // the test: the content read would be written back to a new file.
        const FifoWriter writer(m_path, "[config]\r\nspeed=3\r\n");
        QVERIFY(writer.made());
        QVERIFY(!IniFile(m_path).writeString("config", "process", "7"));
        struct stat st;
        // lstat looks at the entry without opening it, so the check cannot block as a read of a
        // FIFO could, and a link put in its place would not be followed.
        QCOMPARE(::lstat(QFile::encodeName(m_path).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        // QDir counts a FIFO as a system file, so without QDir::System the list would be empty
        // even when all is well.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("finder*")}, QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("finder.ini")});
#else
        QSKIP("needs a FIFO");
#endif
    }

    // A file the user may not read is not rewritten: its keys would be lost.
    // Root reads a write-only file all the same, so the write runs in a
    // child process as another user (nobody) when the tests run as root.
    void writeIntoAnUnreadableFileRefused()
    {
#ifdef Q_OS_UNIX
        // QTemporaryDir makes a folder that only its owner may enter, hence the change of owner
        // below. Doing that to the shared folder would affect the other tests.
        QTemporaryDir dir; // a folder of its own, handed to that user
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("finder.ini"));
        const QByteArray old = "[config]\r\nspeed=3\r\n";
        QVERIFY(writeBytes(path, old));
        // When the tests do not run as root these stay the current user and group, and the chown
        // calls below change nothing.
        uid_t uid = geteuid();
        gid_t gid = getegid();
        if (uid == 0) {
            // The record belongs to the C library and a later lookup may overwrite it, so the two
            // ids are copied out at once.
            const passwd *nobody = getpwnam("nobody");
            if (!nobody)
                QSKIP("running as root, and there is no user nobody to run the write as");
            uid = nobody->pw_uid;
            gid = nobody->pw_gid;
        }
        const QByteArray folderName = QFile::encodeName(dir.path());
        const QByteArray fileName = QFile::encodeName(path);
        // The folder and the file stay open to the user's writes, so only
        // the file being unreadable stops the write.
        QCOMPARE(::chown(folderName.constData(), uid, gid), 0);
        QCOMPARE(::chown(fileName.constData(), uid, gid), 0);
        // Write permission for the owner and nothing else: the user who runs the write may change
        // the file but not open it for reading.
        QCOMPARE(::chmod(fileName.constData(), S_IWUSR), 0);

        // The exit status is all the child hands back. The codes run from 10 to 13, apart from 0
        // and 1, so an ordinary exit is not mistaken for one of these results.
        enum Outcome { Refused = 10, Written, NotDropped, StillReadable };
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child is a copy of the whole test run, so each way out of this block is _exit.
        // Returning instead would run the destructor of dir, deleting the folder under the parent,
        // and go on with the rest of the tests a second time.
        if (child == 0) {
            // The order matters: the extra groups go first, then the group, then the user, because
            // after setuid the process no longer has the right to change its groups.
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
                ::_exit(NotDropped);
            // Some systems let a process read despite the permission bits. The write would then
            // rightly succeed, so the case is reported and skipped, not failed.
            if (::access(fileName.constData(), R_OK) == 0)
                ::_exit(StillReadable);
            ::_exit(IniFile(path).writeString("config", "maxpage", "9") ? Written : Refused);
        }
        // Waiting also makes sure that the child is done with the file before the parent looks at
        // it.
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Without read permission the parent, when not root, could not compare the content below.
        // It is restored ahead of the checks that may leave the function.
        QCOMPARE(::chmod(fileName.constData(), 0600), 0);
        // The exit code means something only if the child ended by itself; one killed by a signal
        // fails here.
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == NotDropped)
            QSKIP("running as root, and this process may not become another user");
        if (WEXITSTATUS(status) == StillReadable)
            QSKIP("a write-only file is still readable here");
        QCOMPARE(WEXITSTATUS(status), int(Refused));
        QCOMPARE(fileBytes(path), old);
        // This folder holds nothing but the one file, so the list needs no name filter to show a
        // leftover.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("finder.ini")});
#else
        QSKIP("needs fork and a user of its own to drop to");
#endif
    }
};

// Supplies main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
