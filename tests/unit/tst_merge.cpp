// The data file merge over real files in a temporary folder.
#include "base/AnsiText.h"
#include "base/Collation.h"
#include "files/Merge.h"
#include "files/merge/LineOrder.h"

#include "support/Files.h"
#include "support/MergeRule.h"
#include "support/RefusedNewFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>

namespace {

// The length is passed along because a QByteArray made from a plain C string ends at the first
// NUL.
QByteArray bytes(const char *s, qsizetype n) { return QByteArray(s, n); }

// The user's collation in the two kinds of locale the program meets: ICU's
// collation of a real locale, and code point order for C/POSIX.
QStringList locales()
{
    // Tests that loop over these must hold under both orders, so their fixed outputs use only
    // lines that the two orders agree on.
    return {QStringLiteral("zh_CN"), QStringLiteral("C")};
}

QByteArray gbk(const char16_t *text) { return Ansi::fromUnicode(QStringView(text)); }

// Ends every line, the last one too; no lines give no bytes.
QByteArray crlf(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out;
}

} // namespace

class TestMerge : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Paths come back in the order of the contents, and that order matters: of two repeats the
    // merge keeps the first it meets. Each call overwrites source0.txt and so on, so paths from an
    // earlier call then name the new contents.
    QStringList writeSources(const QList<QByteArray> &contents)
    {
        QStringList paths;
        for (qsizetype i = 0; i < contents.size(); ++i) {
            const QString path = m_dir.filePath(QStringLiteral("source%1.txt").arg(i));
            // QVERIFY returns without a value on failure and so cannot be used in a function that
            // returns a list; qFatal ends the run instead.
            if (!writeBytes(path, contents[i]))
                qFatal("cannot write fixture");
            paths.append(path);
        }
        return paths;
    }

private slots:
    // Runs once. The folder is shared by the tests and not emptied between them, so a test that
    // depends on the output being absent or old sets that up itself.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void merge_data()
    {
        QTest::addColumn<QList<QByteArray>>("sources");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("count");

        QTest::newRow("two files, repeats across them")
            << QList<QByteArray>{"300\r\n200\r\n", "200\r\n100\r\n"} << QByteArray("100\r\n200\r\n300\r\n") << 3;
        QTest::newRow("one file sorted without repeats")
            << QList<QByteArray>{"b\r\na\r\nb\r\na\r\n"} << QByteArray("a\r\nb\r\n") << 2;
        QTest::newRow("a last line without a break does not run into the next file")
            << QList<QByteArray>{"300", "100\r\n"} << QByteArray("100\r\n300\r\n") << 2;
        QTest::newRow("empty lines give one empty line first")
            << QList<QByteArray>{"b\r\n\r\n", "\r\na\r\n\r\n"} << QByteArray("\r\na\r\nb\r\n") << 3;
        QTest::newRow("all sources empty") << QList<QByteArray>{"", ""} << QByteArray() << 0;
        QTest::newRow("LF and CR breaks become CR LF")
            << QList<QByteArray>{"b\na\n", "d\rc"} << QByteArray("a\r\nb\r\nc\r\nd\r\n") << 4;
        QTest::newRow("LF CR is two breaks with an empty line")
            << QList<QByteArray>{"b\n\ra"} << QByteArray("\r\na\r\nb\r\n") << 3;
        QTest::newRow("a NUL ends its own file only")
            << QList<QByteArray>{bytes("20\r\n10\0" "90\r\n", 12), "30\r\n"} << QByteArray("10\r\n20\r\n30\r\n") << 3;
        QTest::newRow("Ctrl-Z stays part of its line")
            << QList<QByteArray>{"\x1A" "b\r\n", "\x1A" "b"} << QByteArray("\x1A" "b\r\n") << 1;
        QTest::newRow("case ignored, the first met stays")
            << QList<QByteArray>{"Abc\r\n", "abc\r\nABC\r\n"} << QByteArray("Abc\r\n") << 1;
        QTest::newRow("numbers compare as text") << QList<QByteArray>{"2\r\n13\r\n"} << QByteArray("13\r\n2\r\n") << 2;
        QTest::newRow("a trailing space makes another line")
            << QList<QByteArray>{"abc \r\n", "abc\r\n"} << QByteArray("abc\r\nabc \r\n") << 2;
        QTest::newRow("digits before letters")
            << QList<QByteArray>{"abc\r\n123\r\n"} << QByteArray("123\r\nabc\r\n") << 2;
        QTest::newRow("short and long digit lines in one order")
            << QList<QByteArray>{"2\r\n12345678901234567\r\n", "1234567890123456\r\n12345678901234567\r\n1\r\n"}
            << QByteArray("1\r\n1234567890123456\r\n12345678901234567\r\n2\r\n") << 4;
        // Fixed orders, not asked of the collator: a space counts, before
        // the letters; width alone ties, and the tie goes to the bytes.
        QTest::newRow("a space sorts before the letters")
            << QList<QByteArray>{"ab\r\n", "a c\r\n"} << QByteArray("a c\r\nab\r\n") << 2;
        QTest::newRow("full-width and upper case in byte order")
            << QList<QByteArray>{gbk(u"ａb") + "\r\n", "Ab\r\n"} << "Ab\r\n" + gbk(u"ａb") + "\r\n" << 2;
        const QByteArray city = Ansi::fromUnicode(u"广州 服装");
        QTest::newRow("GBK lines kept byte for byte")
            << QList<QByteArray>{city + "\r\n", "13800000000\r\n" + city + "\r\n"}
            << QByteArray("13800000000\r\n" + city + "\r\n") << 2;
        // Saved by a Linux editor: merged in GBK, the mark no part of a line,
        // so that the same line from a GBK file is a repeat.
        QTest::newRow("UTF-8 source with a mark, beside a GBK one")
            << QList<QByteArray>{"\xEF\xBB\xBF" "13800000000\n" + QStringLiteral("广州 服装\n").toUtf8(), city + "\r\n13800000000\r\n"}
            << QByteArray("13800000000\r\n" + city + "\r\n") << 2;
        QTest::newRow("UTF-8 source without a mark")
            << QList<QByteArray>{QStringLiteral("广州 服装\n").toUtf8(), city + "\r\n"} << QByteArray(city + "\r\n") << 1;
    }

    void merge()
    {
        QFETCH(QList<QByteArray>, sources);
        QFETCH(QByteArray, output);
        QFETCH(int, count);
        for (const QString &locale : locales()) {
            const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
            // The output of the previous locale or row must not be there to be read as this one's.
            QFile::remove(out);
            const MergeResult result = MergeDataFiles(writeSources(sources), out, UserCollation(locale));
            QCOMPARE(result.sourceFailure, QString());
            QVERIFY(result.written);
            QCOMPARE(fileBytes(out), output);
            QCOMPARE(result.lineCount, count);
        }
    }

    // Lines of mixed kinds in three files, checked against the rule written
    // out plainly: the same lines kept, in the same order.
    void sameResultAsTheRule_data()
    {
        QTest::addColumn<QString>("locale");
        // A third locale is added here because the expected order is computed from the collation
        // and not written out by hand.
        for (const QString &locale : locales() + QStringList{QStringLiteral("en_US")})
            QTest::newRow(qPrintable(locale)) << locale;
    }

    void sameResultAsTheRule()
    {
        QFETCH(QString, locale);
        // A fixed seed gives the same lines on each run, so a failure can be repeated.
        QRandomGenerator random(20140601);
        // GBK text, full-width forms, both letter cases, control bytes, UTF-8 and bytes that GBK
        // cannot decode. None of them holds CR, LF or NUL, which would split a line or end its
        // file.
        const QList<QByteArray> words = {
            gbk(u"广州"), gbk(u"北京"), gbk(u"服装"), gbk(u"１２３"), gbk(u"ＡＢＣ"), gbk(u"ａｂｃ"), gbk(u"①"),
            gbk(u"Ж"), gbk(u"ж"), gbk(u"ā"), "abc", "ABC", "Abd", "a b", "zeta", "-", " ", "\x1A", "\x01", "\x7F",
            "\xE4\xB8\xAD", "\xE4\xB8\x8D", "\xFF", "\x80", "\x81", "\xFE\xFE",
        };
        QList<QByteArray> sources;
        for (int file = 0; file < 3; ++file) {
            QByteArray content;
            for (int i = 0; i < 1500; ++i) {
                QByteArray line;
                // Two of the four cases give digits, so about half the lines take the path for
                // digit lines and the rest meet them in one order.
                switch (random.bounded(4)) {
                case 0: // mostly numbers, of every length up to 20 digits
                case 1:
                    // The length is drawn once, from 0 to 20, and 0 gives an empty line. With only
                    // the digits 0 to 2 in use, short lines repeat often.
                    for (int d = random.bounded(21); d > 0; --d)
                        line.append(char('0' + random.bounded(3)));
                    break;
                case 2:
                    line = words[random.bounded(words.size())];
                    break;
                default:
                    line = words[random.bounded(words.size())] + words[random.bounded(words.size())]
                         + QByteArray::number(random.bounded(30));
                    break;
                }
                // About one line in five ends in LF alone, so both kinds of break occur in one
                // file.
                content += line + (random.bounded(5) == 0 ? "\n" : "\r\n");
            }
            sources.append(content);
        }
        const UserCollation collation(locale);
        const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
        const MergeResult result = MergeDataFiles(writeSources(sources), out, collation);
        // The lines are gathered in source order, because the rule too keeps the first of two
        // repeats.
        QList<QByteArray> all;
        for (const QByteArray &content : sources)
            all += MergeRule::textLines(content);
        const QList<QByteArray> expected = MergeRule::merge(all, collation);
        QCOMPARE(result.lineCount, expected.size());
        QCOMPARE(MergeRule::textLines(fileBytes(out)), expected);
        // The files the other way round: the same lines apart from which of
        // two repeats stays.
        std::reverse(sources.begin(), sources.end());
        all.clear();
        for (const QByteArray &content : sources)
            all += MergeRule::textLines(content);
        MergeDataFiles(writeSources(sources), out, collation);
        const QList<QByteArray> again = MergeRule::textLines(fileBytes(out));
        QCOMPARE(again, MergeRule::merge(all, collation));
        // The surviving spellings may differ between the two runs, so they are compared by
        // repeatKey: each kind of line kept in one order must be kept in the other.
        QSet<QString> kinds;
        QSet<QString> kindsAgain;
        for (qsizetype i = 0; i < again.size(); ++i) {
            kinds.insert(MergeRule::repeatKey(expected[i]));
            kindsAgain.insert(MergeRule::repeatKey(again[i]));
        }
        QCOMPARE(kindsAgain, kinds);
    }

    // Only letter case makes two lines one: every other difference keeps
    // both, under every locale.
    void onlyCaseMakesRepeats_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QList<QByteArray>>("kept");

        const QList<QByteArray> widths = {"1", gbk(u"１"), gbk(u"①"), "abc", gbk(u"ＡＢＣ"), "13900000001",
                                          gbk(u"１３９０００００００１")};
        QTest::newRow("character width, circled and full-width digits") << widths << widths;
        const QList<QByteArray> controls = {"ab", "a\x1A" "b", "a\x01" "b", "x", "x\x7F"};
        QTest::newRow("control bytes, Ctrl-Z among them") << controls << controls;
        const QList<QByteArray> accents = {"a", gbk(u"ā"), gbk(u"á"), gbk(u"ǎ"), gbk(u"à")};
        QTest::newRow("accents") << accents << accents;
        QTest::newRow("a trailing space") << QList<QByteArray>{"abc ", "abc", " abc"}
                                          << QList<QByteArray>{"abc ", "abc", " abc"};
        QTest::newRow("ASCII case: the first met stays") << QList<QByteArray>{"aBc", "ABC", "abc"}
                                                         << QList<QByteArray>{"aBc"};
        QTest::newRow("full-width case") << QList<QByteArray>{gbk(u"ａｂｃ"), gbk(u"ＡＢＣ")}
                                         << QList<QByteArray>{gbk(u"ａｂｃ")};
        QTest::newRow("Greek and Cyrillic case") << QList<QByteArray>{gbk(u"ΑΒΓ"), gbk(u"αβγ"), gbk(u"Ж"), gbk(u"ж")}
                                                 << QList<QByteArray>{gbk(u"ΑΒΓ"), gbk(u"Ж")};
        QTest::newRow("Roman numerals in both cases") << QList<QByteArray>{gbk(u"Ⅳ"), gbk(u"ⅳ"), "IV"}
                                                      << QList<QByteArray>{gbk(u"Ⅳ"), "IV"};
        // A byte no UTF-8 has keeps the file GBK (a file all UTF-8 is read
        // as UTF-8).
        QTest::newRow("UTF-8 lines GBK cannot decode")
            << QList<QByteArray>{"\xE4\xB8\xAD", "\xE4\xB8\x8D", "\xE4\xB8\xAD", "\xFF"}
            << QList<QByteArray>{"\xE4\xB8\xAD", "\xE4\xB8\x8D", "\xFF"};
        QTest::newRow("undecodable bytes, letters after them still fold")
            << QList<QByteArray>{"\xFF" "abc", "\xFF" "ABC", "\xFE" "abc", "\x81", "\x82", "\xFF"}
            << QList<QByteArray>{"\xFF" "abc", "\xFE" "abc", "\x81", "\x82", "\xFF"};
        // ':' follows '9' in ASCII but no digit line holds it: ICU's locales
        // put it before the digits.
        QTest::newRow("a digit line and one with the byte after 9") << QList<QByteArray>{"19", "1:"}
                                                                    << QList<QByteArray>{"19", "1:"};
        QTest::newRow("the empty line once") << QList<QByteArray>{"", "", "a"} << QList<QByteArray>{"", "a"};
        // 'Z' is the last letter folded, both where eight ASCII bytes are
        // folded at once and where the bytes are folded one by one; the
        // bytes just outside 'A' to 'Z' are no letters.
        QTest::newRow("Z and z, byte by byte") << QList<QByteArray>{"Z", "z", "aZ", "az", "A", "a"}
                                               << QList<QByteArray>{"Z", "aZ", "A"};
        QTest::newRow("Z and z, eight bytes at once")
            << QList<QByteArray>{"ZZZZZZZZ", "zzzzzzzz", "AZazAZazAZ", "azazazazaz"}
            << QList<QByteArray>{"ZZZZZZZZ", "AZazAZazAZ"};
        QTest::newRow("the bytes beside the capitals, byte by byte")
            << QList<QByteArray>{"@", "`", "[", "{"} << QList<QByteArray>{"@", "`", "[", "{"};
        QTest::newRow("the bytes beside the capitals, eight at once")
            << QList<QByteArray>{"@@@@@@@@[[[[[[[[", "````````{{{{{{{{"}
            << QList<QByteArray>{"@@@@@@@@[[[[[[[[", "````````{{{{{{{{"};
    }

    void onlyCaseMakesRepeats()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QList<QByteArray>, kept);
        for (const QString &locale : locales()) {
            const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
            const UserCollation collation(locale);
            const MergeResult result = MergeDataFiles(writeSources({crlf(lines)}), out, collation);
            const QList<QByteArray> written = MergeRule::textLines(fileBytes(out));
            QCOMPARE(result.lineCount, kept.size());
            // The kept lists are in input order, while the output's order depends on the locale.
            // Sorting both by bytes checks which lines stayed, and the comparison with the rule
            // below checks their order.
            QList<QByteArray> sortedWritten = written;
            QList<QByteArray> sortedKept = kept;
            std::sort(sortedWritten.begin(), sortedWritten.end());
            std::sort(sortedKept.begin(), sortedKept.end());
            QCOMPARE(sortedWritten, sortedKept);
            QCOMPARE(written, MergeRule::merge(lines, collation));
        }
    }

    // 50,000 distinct Chinese lines in UTF-8, which GBK reads as characters
    // mixed with undecodable bytes: every one comes out, byte for byte. One
    // line more, a byte no UTF-8 has, keeps the file GBK (a file all UTF-8
    // is read as UTF-8).
    void undecodableLinesAllKept()
    {
        QByteArray content;
        QSet<QByteArray> distinct;
        for (int i = 0; i < 50000; ++i) {
            // Two Chinese characters, in UTF-8.
            const QString text = QString(QChar(char16_t(0x4E00 + i % 20000))) + QChar(char16_t(0x4E00 + i / 20000));
            const QByteArray line = text.toUtf8();
            distinct.insert(line);
            content += line + "\r\n";
        }
        content += "\xFF\r\n";
        distinct.insert("\xFF");
        QCOMPARE(distinct.size(), 50001);
        const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
        for (const QString &locale : locales()) {
            const MergeResult result = MergeDataFiles(writeSources({content}), out, UserCollation(locale));
            QCOMPARE(result.lineCount, 50001);
            const QList<QByteArray> written = MergeRule::textLines(fileBytes(out));
            QCOMPARE(QSet<QByteArray>(written.begin(), written.end()), distinct);
        }
    }

    // Lines over the length that gets no sort key are placed one by one;
    // they keep the same rule.
    void longLinesInTheSameOrder()
    {
        // 1,048,581 bytes, just above 2 to the 20th.
        const qsizetype n = (qsizetype(1) << 20) + 5;
        const QByteArray a(n, 'a');
        // Long and short lines are mixed so that the two ways of placing have to agree. Many share
        // the first 1,048,581 bytes and differ only after them, where a comparison that stops
        // early would see them as equal.
        const QList<QByteArray> lines = {
            a + "c", "b", a + "B", QByteArray(n, 'A') + "b", // a repeat of the one before
            a, "a", a + "b" + gbk(u"中"), a + "\xFF", gbk(u"中") + a, QByteArray(n + 7, '1'), "12", "",
        };
        for (const QString &locale : locales()) {
            const UserCollation collation(locale);
            const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
            // Six lines go into each file; the repeated pair lies in the first one, so its first
            // spelling is met first.
            const MergeResult result = MergeDataFiles(writeSources({crlf(lines.mid(0, 6)), crlf(lines.mid(6))}), out,
                                                      collation);
            const QList<QByteArray> expected = MergeRule::merge(lines, collation);
            // Twelve lines with one repeat. This checks the rule itself before the merge is
            // measured against it.
            QCOMPARE(expected.size(), lines.size() - 1);
            QCOMPARE(result.lineCount, expected.size());
            QVERIFY(MergeRule::textLines(fileBytes(out)) == expected);
        }
    }

    // Enough distinct text lines that the two halves are sorted apart and
    // merged: the output is in the lines' byte order, which every locale
    // gives lines of a run of one lower-case letter and digits after the
    // same prefix. Lines of about 1000 "㈱", each a collation key of many
    // kilobytes, fill the keys' store to the end of its blocks; lines too
    // long for a key, in either half, go after the others.
    void manyLinesSortedWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("longFirst"); // leads the lines when not empty
        QTest::addColumn<QByteArray>("longLast");  // ends them when not empty
        const QByteArray x((qsizetype(1) << 20) + 1, 'x');
        const QByteArray y((qsizetype(1) << 20) + 1, 'y');
        for (const QString &locale : locales()) {
            QTest::addRow("short lines, %s", qPrintable(locale)) << locale << QByteArray() << 10000 << QByteArray()
                                                                << QByteArray();
            QTest::addRow("a long line last, %s", qPrintable(locale)) << locale << QByteArray() << 5000 << QByteArray()
                                                                     << y;
            QTest::addRow("a long line in each half, %s", qPrintable(locale))
                << locale << QByteArray() << 5000 << x << y;
        }
        QTest::newRow("long collation keys, en_US") << QStringLiteral("en_US") << gbk(u"㈱").repeated(1000) << 6000
                                                    << QByteArray() << QByteArray();
    }
    void manyLinesSortedWhole()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, prefix);
        QFETCH(int, count);
        QFETCH(QByteArray, longFirst);
        QFETCH(QByteArray, longLast);
        QByteArray content;
        if (!longFirst.isEmpty())
            content += longFirst + "\r\n";
        QList<QByteArray> expected;
        for (int i = 0; i < count; ++i) {
            // After a long prefix, runs of letters of many lengths: keys of
            // as many lengths, so that some key meets the end of a block
            // of the store whatever the collator makes of the prefix.
            const QByteArray letters(prefix.isEmpty() ? 1 : 1 + i % 61, 'w');
            const QByteArray line = prefix + letters + QByteArray::number(10000 + qint64(i) * 7919 % count);
            content += line + "\r\n";
            expected.append(line);
        }
        if (!longLast.isEmpty())
            content += longLast + "\r\n";
        std::sort(expected.begin(), expected.end());
        for (const QByteArray &line : {longFirst, longLast}) {
            if (!line.isEmpty())
                expected.append(line);
        }
        const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
        const MergeResult result = MergeDataFiles(writeSources({content}), out, UserCollation(locale));
        QCOMPARE(result.lineCount, expected.size());
        QVERIFY(MergeRule::textLines(fileBytes(out)) == expected);
    }

    void chineseInPinyinOrder()
    {
        // 北京 (bei) before 广州 (guang) under zh_CN; by code point under C,
        // where 广 (U+5E7F) comes after 北 (U+5317) too, and 中 (U+4E2D)
        // before both.
        const QByteArray beijing = gbk(u"北京");
        const QByteArray guangzhou = gbk(u"广州");
        const QByteArray zhong = gbk(u"中");
        const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
        // The same three lines go in both times and only the locale changes. 中 (zhong) is last by
        // pinyin and first by code point, so the two expected outputs cannot be mistaken for each
        // other.
        MergeDataFiles(writeSources({crlf({guangzhou, zhong, beijing})}), out, UserCollation(QStringLiteral("zh_CN")));
        QCOMPARE(fileBytes(out), crlf({beijing, guangzhou, zhong}));
        MergeDataFiles(writeSources({crlf({guangzhou, zhong, beijing})}), out, UserCollation(QStringLiteral("C")));
        QCOMPARE(fileBytes(out), crlf({zhong, beijing, guangzhou}));
    }

    // The locale comes from LC_ALL, else LC_COLLATE, else LANG.
    void localeFromTheEnvironment_data()
    {
        // In these three columns an empty value means that the variable is not set.
        QTest::addColumn<QByteArray>("all");
        QTest::addColumn<QByteArray>("collate");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LC_ALL first") << QByteArray("C") << QByteArray("en_US.UTF-8") << QByteArray("zh_CN.UTF-8")
                                      << QStringLiteral("C");
        QTest::newRow("then LC_COLLATE") << QByteArray() << QByteArray("en_US.UTF-8") << QByteArray("zh_CN.UTF-8")
                                         << QStringLiteral("en_US");
        // The encoding after the dot and the modifier after the at sign are both dropped from the
        // name.
        QTest::newRow("then LANG") << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8@pinyin")
                                   << QStringLiteral("zh_CN");
        QTest::newRow("none: C") << QByteArray() << QByteArray() << QByteArray() << QStringLiteral("C");
        QTest::newRow("POSIX") << QByteArray("POSIX") << QByteArray() << QByteArray() << QStringLiteral("C");
        QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << QByteArray() << QByteArray() << QStringLiteral("C");
    }

    void localeFromTheEnvironment()
    {
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, collate);
        QFETCH(QByteArray, lang);
        QFETCH(QString, expected);
        // The variables belong to the whole process, and later tests build a UserCollation from
        // them, so they are put back. An empty variable and an unset one look alike here, and both
        // are restored as unset.
        const QByteArray saved[3] = {qgetenv("LC_ALL"), qgetenv("LC_COLLATE"), qgetenv("LANG")};
        const char *names[3] = {"LC_ALL", "LC_COLLATE", "LANG"};
        const QByteArray values[3] = {all, collate, lang};
        for (int i = 0; i < 3; ++i)
            values[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], values[i]);
        // The constructor without a locale reads the environment, so it has to run between the
        // setting and the restoring.
        const QString name = UserCollation().localeName();
        for (int i = 0; i < 3; ++i)
            saved[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
        // Compared only after the restoring, because a failing QCOMPARE returns at once and would
        // leave the changed variables behind.
        QCOMPARE(name, expected);
    }

    // Lines of digits are ordered without the collator; every collation must
    // agree with plain byte order on them, or the result would change.
    void digitLinesInByteOrder()
    {
        // Listed in byte order, a shorter line before the longer ones it begins, so the index in
        // the list is the expected rank.
        const QStringList digits = {QString(), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("01"),
                                    QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("13"),
                                    QStringLiteral("138"), QStringLiteral("13800000000"), QStringLiteral("2"),
                                    QStringLiteral("9"), QStringLiteral("99")};
        for (const QString &locale : locales() + QStringList{QStringLiteral("en_US")}) {
            const UserCollation collation(locale);
            for (qsizetype i = 0; i < digits.size(); ++i) {
                for (qsizetype j = 0; j < digits.size(); ++j) {
                    const int c = collation.compare(digits[i], digits[j]);
                    // Both the sign and equality are checked for each pair, in both directions.
                    // "0", "00" and "01" must neither tie nor sort by value, or a digit line could
                    // be placed differently from how the collator would place it.
                    QVERIFY2((c < 0) == (i < j) && (c == 0) == (i == j),
                             qPrintable(locale + QLatin1Char(' ') + digits[i] + QLatin1Char(' ') + digits[j]));
                }
            }
        }
    }

    // No character of GBK folds to ASCII: a line with other characters is
    // never the repeat of an ASCII line, and repeats have the same length.
    void foldingKeepsCharacterLengths()
    {
        const Ansi::CharTable &table = Ansi::CharTable::instance();
        int checked = 0;
        // Goes through the lead and trail byte ranges of GBK, 126 x 191 = 24,066 pairs. Pairs that
        // are no character are passed over inside.
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                table.forEachChar(QByteArrayView(pair, 2), [&](char16_t ch, char16_t folded, int length) {
                    // A pair may also decode as something other than one two-byte character; only
                    // real two-byte characters are of interest.
                    if (ch == Ansi::CharTable::NoChar || length != 2)
                        return;
                    ++checked;
                    // A failure here returns from the lambda only. It is recorded and the loops go
                    // on.
                    QVERIFY2(folded >= 0x80, qPrintable(QString::number(lead * 256 + trail, 16)));
                });
            }
        }
        // If the table decoded nothing, the check above would never run and the test would pass
        // without showing anything.
        QVERIFY(checked > 20000);
    }

    void outputAmongTheSources()
    {
        // The first file is both source and output, so it has to be read whole before it is
        // replaced. The other source must keep its bytes, unended last line included.
        const QStringList sources = writeSources({"2\r\n1\r\n", "3\r\n1"});
        const MergeResult result = MergeDataFiles(sources, sources.first(), UserCollation(QStringLiteral("C")));
        QCOMPARE(result.lineCount, 3);
        QCOMPARE(fileBytes(sources.first()), QByteArray("1\r\n2\r\n3\r\n"));
        QCOMPARE(fileBytes(sources.last()), QByteArray("3\r\n1"));
    }

    // A source that cannot be read ends the list; what was read is merged,
    // unless the output is a file that was to be read and was not.
    void unreadableSource_data()
    {
        QTest::addColumn<int>("outputIs"); // index into {a, missing, b}, or -1 for a new file
        QTest::addColumn<bool>("written");
        QTest::addColumn<QByteArray>("outputAfter");
        QTest::newRow("a new output gets what was read") << -1 << true << QByteArray("1\r\n2\r\n");
        // The first source had been read when the second failed, so its lines are in the result
        // and replacing it loses nothing.
        QTest::newRow("the output read before the failure") << 0 << true << QByteArray("1\r\n2\r\n");
        QTest::newRow("the output is the unreadable file") << 1 << false << QByteArray("<missing>");
        // Reading ended before this file's turn. Its line "3" is not in the result, so writing
        // over it would destroy data.
        QTest::newRow("the output comes after the failure") << 2 << false << QByteArray("3\r\n");
    }

    void unreadableSource()
    {
        QFETCH(int, outputIs);
        QFETCH(bool, written);
        QFETCH(QByteArray, outputAfter);
        QStringList sources = writeSources({"2\r\n1\r\n", "3\r\n"});
        const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
        // The missing file goes between the two written ones, which gives the indexes 0, 1 and 2
        // used by the rows.
        sources.insert(1, missing);
        const QString out = outputIs < 0 ? m_dir.filePath(QStringLiteral("merged.txt")) : sources[outputIs];
        QFile::remove(m_dir.filePath(QStringLiteral("merged.txt")));
        const MergeResult result = MergeDataFiles(sources, out, UserCollation());
        QCOMPARE(result.sourceFailure, QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(missing));
        QCOMPARE(result.written, written);
        // Only the two lines of the first source count; "3" stands behind the failure and is not
        // read.
        QCOMPARE(result.lineCount, written ? 2 : 0);
        QCOMPARE(fileBytes(out), outputAfter);
        QCOMPARE(fileBytes(sources[2]), outputIs == 0 ? QByteArray("3\r\n") : QByteArray("3\r\n"));
    }

    // A UTF-8 source with a character GBK cannot hold is not merged (a "?"
    // in its place would change the line); the others are, and the user
    // learns the source and its lines.
    void sourceGbkCannotHold()
    {
        const QStringList sources =
            writeSources({"2\r\n", "\xEF\xBB\xBF" "1\n" + QString::fromUtf16(u"服装😀\n").toUtf8(), "3\r\n"});
        const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
        QFile::remove(out);
        const MergeResult result = MergeDataFiles(sources, out, UserCollation());
        QCOMPARE(result.sourceFailure,
                 QDir::toNativeSeparators(sources[1]) + QStringLiteral(" 第 2 行有 GBK 编码无法表示的字符，不能合并"));
        QVERIFY(result.written);
        QCOMPARE(fileBytes(out), QByteArray("2\r\n"));
    }

    // A source named through a folder that does not exist and back out of
    // it names the output all the same. The system cannot open it, so the
    // output, a file that was to be read and was not, is not written.
    void outputNamedThroughAMissingFolder()
    {
        // A folder of its own, so that the listing at the end shows these two files and anything
        // the merge left behind.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString a = dir.filePath(QStringLiteral("A.txt"));
        const QString b = dir.filePath(QStringLiteral("B.txt"));
        QVERIFY(writeBytes(a, "2\r\n1\r\n"));
        QVERIFY(writeBytes(b, "b\r\n3\r\n"));
        // As text this shortens to B.txt, but a system that walks the path fails at the missing
        // folder. The merge has to see that it names the output even though it cannot be opened.
        const QString throughMissing = dir.filePath(QStringLiteral("nodir/../B.txt"));
        const MergeResult result = MergeDataFiles({a, throughMissing}, b, UserCollation(QStringLiteral("C")));
        // Which branch applies depends on the system. What must not happen in either is that B's
        // own lines are lost.
        if (result.sourceFailure.isEmpty()) {
            // Where the system resolves the name by its text, B is read
            // before it is replaced.
            QVERIFY(result.written);
            QCOMPARE(fileBytes(b), QByteArray("1\r\n2\r\n3\r\nb\r\n"));
        } else {
            QCOMPARE(result.sourceFailure, QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(throughMissing));
            QVERIFY(!result.written);
            QCOMPARE(fileBytes(b), QByteArray("b\r\n3\r\n"));
        }
        // Hidden files are listed too, so a temporary file left beside the output would be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("A.txt"), QStringLiteral("B.txt")}));
    }

#ifdef HARVELO_CAN_REFUSE_NEW_FILES
    // A folder that takes no new files: an existing output is written in
    // place, after every source has been read; a new one cannot be made.
    void outputInAFolderClosedToNewFiles()
    {
        QTemporaryDir closed;
        QVERIFY(closed.isValid());
        const QString output = closed.filePath(QStringLiteral("merged.txt"));
        QVERIFY(writeBytes(output, "old\r\n9\r\n"));
        // The output is also a source. Written in place, it would be emptied before its lines were
        // taken if reading were not finished first.
        const QStringList sources = writeSources({"2\r\n1\r\n"}) + QStringList{output};
        {
            // The refusal lasts as long as this object, so the block ends it before the folder is
            // looked at.
            const NewFileRefusal refusal(closed.path());
            const MergeResult result = MergeDataFiles(sources, output, UserCollation(QStringLiteral("C")));
            QVERIFY(result.written);
            // "2" and "1" from the first source, "old" and "9" from the output's earlier text.
            QCOMPARE(result.lineCount, 4);
            const QString fresh = closed.filePath(QStringLiteral("fresh.txt"));
            QCOMPARE(failureOf([&] { MergeDataFiles(sources, fresh, UserCollation()); }),
                     QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(fresh));
            QVERIFY(!QFile::exists(fresh));
        }
        QCOMPARE(fileBytes(output), QByteArray("1\r\n2\r\n9\r\nold\r\n"));
        QCOMPARE(QDir(closed.path()).entryList(QDir::Files), QStringList{QStringLiteral("merged.txt")});
    }
#endif

    // In a folder that takes no new files the output is written in place:
    // a 取消 before the writing begins leaves it as it was, and one that
    // comes once the old text has been emptied lets the writing finish, so
    // the output is never left cut.
    void cancelWithTheOutputWrittenInPlace_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("finished");
        QTest::newRow("while reading") << int(MergeStage::Reading) << false;
        QTest::newRow("while sorting") << int(MergeStage::Sorting) << false;
        // Once writing in place has begun the old text is gone, so stopping would leave neither
        // the old output nor the new one.
        QTest::newRow("while writing") << int(MergeStage::Writing) << true;
    }

    void cancelWithTheOutputWrittenInPlace()
    {
#ifdef HARVELO_CAN_REFUSE_NEW_FILES
        QFETCH(int, stage);
        QFETCH(bool, finished);
        // Raises its flag from within the merge when the chosen stage first reports progress, so
        // the stop comes at a known point without any timing. The flag is atomic so that cancelled
        // may be asked on another thread than the one reporting.
        struct StopAt : MergeObserver
        {
            MergeStage at;
            mutable std::atomic<bool> stop{false};
            bool cancelled() const override { return stop; }
            void progress(MergeStage s, qint64, qint64) override
            {
                if (s == at)
                    stop = true;
            }
        } observer;
        observer.at = MergeStage(stage);
        // More lines than are written between two looks at the observer.
        constexpr int Count = 200000;
        QByteArray content;
        QByteArray merged;
        for (int i = 0; i < Count; ++i) {
            // The remainders pass through each value once, so the source holds the lines of merged
            // in scattered order. Six digits in every number make byte order and number order the
            // same.
            content += "line " + QByteArray::number(100000 + qint64(i) * 7919 % Count) + "\r\n";
            merged += "line " + QByteArray::number(100000 + i) + "\r\n";
        }
        QTemporaryDir closed;
        QVERIFY(closed.isValid());
        const QString source = closed.filePath(QStringLiteral("source.txt"));
        const QString output = closed.filePath(QStringLiteral("merged.txt"));
        QVERIFY(writeBytes(source, content));
        // The output is not a source here, so "old" can remain only if the file was left alone.
        QVERIFY(writeBytes(output, "old\r\n"));
        MergeResult result;
        {
            const NewFileRefusal refusal(closed.path());
            result = MergeDataFiles({source}, output, UserCollation(QStringLiteral("C")), &observer);
        }
        // Shows that the stage was really reached; otherwise the row for writing would pass with
        // no stop asked for at all.
        QVERIFY(observer.stop);
        // A merge that finished does not call itself cancelled, even though the observer had asked
        // it to stop.
        QCOMPARE(result.cancelled, !finished);
        QCOMPARE(result.written, finished);
        QCOMPARE(fileBytes(output), finished ? merged : QByteArray("old\r\n"));
        QCOMPARE(QDir(closed.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("merged.txt"), QStringLiteral("source.txt")}));
#else
        QSKIP("needs the C library's open64 to stand in for");
#endif
    }

    // A merge told to stop leaves the output as it was, at every stage.
    void cancelLeavesTheOutput_data()
    {
        QTest::addColumn<int>("stage");
        QTest::newRow("while reading") << int(MergeStage::Reading);
        QTest::newRow("while sorting") << int(MergeStage::Sorting);
        // Unlike the case above, new files can be made in this folder, so even a stop during
        // writing must leave the old output.
        QTest::newRow("while writing") << int(MergeStage::Writing);
    }

    void cancelLeavesTheOutput()
    {
        QFETCH(int, stage);
        // Besides raising the flag, this one notes each stage as it begins, so the test can tell
        // where the merge ended.
        struct StopAt : MergeObserver
        {
            MergeStage at;
            mutable std::atomic<bool> stop{false};
            QList<MergeStage> seen;
            bool cancelled() const override { return stop; }
            void progress(MergeStage s, qint64, qint64) override
            {
                // Progress may be reported many times in one stage; only a change of stage is
                // noted.
                if (seen.isEmpty() || seen.last() != s)
                    seen.append(s);
                if (s == at)
                    stop = true;
            }
        } observer;
        observer.at = MergeStage(stage);
        QByteArray content;
        // The numbers are all distinct, so no stage is shortened by repeats, and they are out of
        // order, so there is something to sort.
        for (int i = 0; i < 300000; ++i)
            content += QByteArray("line ") + QByteArray::number(qint64(i) * 7919 % 300000) + QByteArray("\r\n");
        const QStringList sources = writeSources({content});
        const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
        QVERIFY(writeBytes(out, "old\r\n"));
        const MergeResult result = MergeDataFiles(sources, out, UserCollation(QStringLiteral("zh_CN")), &observer);
        QVERIFY(result.cancelled);
        QVERIFY(!result.written);
        // The stage in which the stop was asked for is the last one reported: no later stage was
        // begun.
        QCOMPARE(observer.seen.last(), MergeStage(stage));
        QCOMPARE(fileBytes(out), QByteArray("old\r\n"));
        // The folder also holds files of other tests, so only names beginning like the output's
        // are looked at.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("merged*")}, QDir::Files),
                 QStringList{QStringLiteral("merged.txt")});
    }

    void outputThatCannotBeWritten()
    {
        const QStringList sources = writeSources({"1\r\n"});
        const QString out = m_dir.filePath(QStringLiteral("nofolder/merged.txt"));
        QCOMPARE(failureOf([&] { MergeDataFiles(sources, out, UserCollation()); }),
                 QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(out));
        QVERIFY(!QFile::exists(out));
        // A folder in the output's place is not replaced.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
        const QString folder = m_dir.filePath(QStringLiteral("folder"));
        QCOMPARE(failureOf([&] { MergeDataFiles(sources, folder, UserCollation()); }),
                 QDir::toNativeSeparators(folder) + QStringLiteral(" 不是普通文件，不能作为数据文件合并"));
        QVERIFY(QFileInfo(folder).isDir());
    }

    // The comparison that places the lines with no sort key (the long
    // ones): the collation of the text, each undecodable byte as U+FFFD,
    // then the bytes. The same order in either kind of locale.
    void plainComparison_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("order");
        // 中 is before 丌 in GBK, after it in pinyin and in code points.
        QTest::newRow("only the second character decides") << "x" + gbk(u"中") << "x" + gbk(u"丌") << 1;
        // A lead byte without its trail (a digit, or the line's end) is
        // undecodable.
        QTest::newRow("an undecodable byte among characters")
            << gbk(u"中") + "\x81" "1" << gbk(u"中中") + "a" << 1;
        QTest::newRow("undecodable bytes alike, what follows decides") << QByteArray("\x81" "2") << QByteArray("\xFE" "1") << 1;
        QTest::newRow("alike but for an undecodable byte: byte order") << QByteArray("a\x81") << QByteArray("a\xFE") << -1;
    }

    void plainComparison()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, order);
        const auto sign = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
        for (const QString &locale : locales()) {
            const UserCollation collation(locale);
            QVERIFY2(sign(Merging::compareLines(a, nullptr, b, nullptr, collation)) == order, qPrintable(locale));
            QCOMPARE(sign(Merging::compareLines(b, nullptr, a, nullptr, collation)), -order);
        }
    }
};

// No GUI application is made, so the merge runs without a display.
QTEST_GUILESS_MAIN(TestMerge)
#include "tst_merge.moc"
