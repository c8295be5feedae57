// The data file merge over real files in a temporary folder.
#include "files/Merge.h"
#include "platform/AnsiText.h"
#include "platform/Collation.h"

#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

QByteArray bytes(const char *s, qsizetype n) { return QByteArray(s, n); }

// The user's collation in the two kinds of locale the program meets: ICU's
// collation of a real locale, and Qt's own rule for C/POSIX.
QList<QLocale> locales()
{
    return {QLocale(QLocale::Chinese, QLocale::China), QLocale::c()};
}

} // namespace

class TestMerge : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QStringList writeSources(const QList<QByteArray> &contents)
    {
        QStringList paths;
        for (qsizetype i = 0; i < contents.size(); ++i) {
            const QString path = m_dir.filePath(QStringLiteral("source%1.txt").arg(i));
            if (!writeBytes(path, contents[i]))
                qFatal("cannot write fixture");
            paths.append(path);
        }
        return paths;
    }

    // The old tidy rule, line by line: a binary search for each line in the
    // order met, and an insertion unless an equal line is there already.
    static QList<QByteArray> insertionMerge(const QList<QByteArray> &contents, const UserCollation &collation)
    {
        QList<QByteArray> sorted;
        QList<QString> keys;
        for (const QByteArray &content : contents) {
            QList<QByteArray> lines;
            forEachTextLines(content, lines);
            for (const QByteArray &line : lines) {
                const QString text = Ansi::toUnicode(line);
                const auto at = std::lower_bound(keys.begin(), keys.end(), text, [&](const QString &a, const QString &b) {
                    return collation.compare(a, b) < 0;
                });
                if (at != keys.end() && collation.compare(*at, text) == 0)
                    continue;
                const qsizetype index = at - keys.begin();
                keys.insert(index, text);
                sorted.insert(index, line);
            }
        }
        return sorted;
    }

    static void forEachTextLines(const QByteArray &content, QList<QByteArray> &lines)
    {
        // The list rule, written out plainly.
        QByteArray text = content.left(content.indexOf('\0') < 0 ? content.size() : content.indexOf('\0'));
        QByteArray line;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\r' || c == '\n') {
                lines.append(line);
                line.clear();
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                line.append(c);
            }
        }
        if (!line.isEmpty())
            lines.append(line);
    }

private slots:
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
        const QByteArray city = Ansi::fromUnicode(u"广州 服装");
        QTest::newRow("GBK lines kept byte for byte")
            << QList<QByteArray>{city + "\r\n", "13800000000\r\n" + city + "\r\n"}
            << QByteArray("13800000000\r\n" + city + "\r\n") << 2;
    }

    void merge()
    {
        QFETCH(QList<QByteArray>, sources);
        QFETCH(QByteArray, output);
        QFETCH(int, count);
        for (const QLocale &locale : locales()) {
            const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
            QFile::remove(out);
            const MergeResult result = MergeDataFiles(writeSources(sources), out, UserCollation(locale));
            QCOMPARE(result.sourceFailure, QString());
            QCOMPARE(fileBytes(out), output);
            QCOMPARE(result.lineCount, count);
        }
    }

    // Lines of mixed kinds in three files, checked against the old
    // one-line-at-a-time rule: the same order, the same lines kept.
    void sameResultAsInsertion_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("zh_CN") << QLocale(QLocale::Chinese, QLocale::China);
        QTest::newRow("C") << QLocale::c();
    }

    void sameResultAsInsertion()
    {
        QFETCH(QLocale, locale);
        QRandomGenerator random(20140601);
        const QList<QByteArray> words = {
            Ansi::fromUnicode(u"广州"), Ansi::fromUnicode(u"北京"), Ansi::fromUnicode(u"服装"),
            Ansi::fromUnicode(u"１２３"), "abc", "ABC", "Abd", "a b", "zeta", "-", " ", "\x1A",
        };
        QList<QByteArray> sources;
        for (int file = 0; file < 3; ++file) {
            QByteArray content;
            for (int i = 0; i < 1500; ++i) {
                QByteArray line;
                switch (random.bounded(4)) {
                case 0: // mostly numbers, of every length up to 20 digits
                case 1:
                    for (int d = random.bounded(21); d > 0; --d)
                        line.append(char('0' + random.bounded(3)));
                    break;
                case 2:
                    line = words[random.bounded(words.size())];
                    break;
                default:
                    line = words[random.bounded(words.size())] + QByteArray::number(random.bounded(30));
                    break;
                }
                content += line + (random.bounded(5) == 0 ? "\n" : "\r\n");
            }
            sources.append(content);
        }
        const UserCollation collation(locale);
        const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
        const MergeResult result = MergeDataFiles(writeSources(sources), out, collation);
        const QList<QByteArray> expected = insertionMerge(sources, collation);
        QList<QByteArray> written;
        forEachTextLines(fileBytes(out), written);
        QCOMPARE(result.lineCount, expected.size());
        QCOMPARE(written, expected);
    }

    void collationOfTheLocale()
    {
        // ICU ignores width at this strength: a full-width number is the same
        // line as the ASCII one, and the first met stays.
        const QByteArray wide = Ansi::fromUnicode(u"１２３");
        const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
        const UserCollation chinese(QLocale(QLocale::Chinese, QLocale::China));
        MergeDataFiles(writeSources({wide + "\r\n", "123\r\n"}), out, chinese);
        QCOMPARE(fileBytes(out), wide + "\r\n");
        MergeDataFiles(writeSources({"123\r\n", wide + "\r\n"}), out, chinese);
        QCOMPARE(fileBytes(out), QByteArray("123\r\n"));
        // Chinese words in pinyin order: 北京 (bei) before 广州 (guang).
        const QByteArray beijing = Ansi::fromUnicode(u"北京");
        const QByteArray guangzhou = Ansi::fromUnicode(u"广州");
        MergeDataFiles(writeSources({guangzhou + "\r\n" + beijing + "\r\n"}), out, chinese);
        QCOMPARE(fileBytes(out), beijing + "\r\n" + guangzhou + "\r\n");
    }

    // Lines of digits are ordered without the collator; every collation must
    // agree with plain byte order on them, or the result would change.
    void digitLinesInByteOrder()
    {
        const QStringList digits = {QString(), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("01"),
                                    QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("13"),
                                    QStringLiteral("138"), QStringLiteral("13800000000"), QStringLiteral("2"),
                                    QStringLiteral("9"), QStringLiteral("99")};
        for (const QLocale &locale : locales() + QList<QLocale>{QLocale(QLocale::English, QLocale::UnitedStates)}) {
            const UserCollation collation(locale);
            for (qsizetype i = 0; i < digits.size(); ++i) {
                for (qsizetype j = 0; j < digits.size(); ++j) {
                    const int c = collation.compare(digits[i], digits[j]);
                    QVERIFY2((c < 0) == (i < j) && (c == 0) == (i == j),
                             qPrintable(locale.name() + QLatin1Char(' ') + digits[i] + QLatin1Char(' ') + digits[j]));
                }
            }
        }
    }

    void outputAmongTheSources()
    {
        const QStringList sources = writeSources({"2\r\n1\r\n", "3\r\n1"});
        const MergeResult result = MergeDataFiles(sources, sources.first(), UserCollation(QLocale::c()));
        QCOMPARE(result.lineCount, 3);
        QCOMPARE(fileBytes(sources.first()), QByteArray("1\r\n2\r\n3\r\n"));
        QCOMPARE(fileBytes(sources.last()), QByteArray("3\r\n1"));
    }

    void unreadableSourceEndsTheList()
    {
        QStringList sources = writeSources({"2\r\n1\r\n", "3\r\n"});
        const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
        sources.insert(1, missing);
        const QString out = m_dir.filePath(QStringLiteral("merged.txt"));
        const MergeResult result = MergeDataFiles(sources, out, UserCollation());
        QCOMPARE(result.sourceFailure, QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(missing));
        QCOMPARE(result.lineCount, 2);
        QCOMPARE(fileBytes(out), QByteArray("1\r\n2\r\n"));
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
        QVERIFY(failureOf([&] { MergeDataFiles(sources, folder, UserCollation()); }).startsWith(QStringLiteral("Cannot create file")));
        QVERIFY(QFileInfo(folder).isDir());
    }
};

QTEST_GUILESS_MAIN(TestMerge)
#include "tst_merge.moc"
