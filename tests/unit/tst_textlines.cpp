// The two line readers and the line writer of keyword and data files.
#include "base/AnsiText.h"
#include "base/Error.h"
#include "base/SystemFile.h"
#include "files/TextLines.h"

#include "support/FailingClose.h"
#include "support/FifoWriter.h"
#include "support/Files.h"
#include "support/RefusedNewFiles.h"
#include "support/RefusedRename.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#endif
#include <optional>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {
QByteArray bytes(const char *s, qsizetype n) { return QByteArray(s, n); }
}

class TestTextLines : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString writeFixture(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("fixture.txt"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            qFatal("cannot write fixture");
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readers_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QByteArray>>("lines");

        const QByteArray clothes = Ansi::fromUnicode(u"广州 服装");
        const QByteArray apparel = Ansi::fromUnicode(u"广州 服饰");
        QTest::newRow("two GBK keywords, CR LF") << clothes + "\r\n" + apparel + "\r\n" << 2
                                                 << QList<QByteArray>{clothes, apparel};
        QTest::newRow("last line without a break") << QByteArray("a\r\nb") << 2 << QList<QByteArray>{"a", "b"};
        QTest::newRow("trailing empty line") << QByteArray("a\r\n\r\n") << 2 << QList<QByteArray>{"a", ""};
        QTest::newRow("CR alone separates list lines only") << QByteArray("a\rb\rc") << 1
                                                            << QList<QByteArray>{"a", "b", "c"};
        QTest::newRow("NUL ends the list text only") << bytes("a\r\nb\0c\r\nd\r\n", 11) << 3
                                                     << QList<QByteArray>{"a", "b"};
        QTest::newRow("Ctrl-Z ends the counted text only") << QByteArray("a\r\n\x1A" "b\r\n") << 1
                                                           << QList<QByteArray>{"a", "\x1A" "b"};
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << 2 << QList<QByteArray>{"a", "", "b"};
        QTest::newRow("empty file") << QByteArray() << 0 << QList<QByteArray>{};
        QTest::newRow("Ctrl-Z first") << QByteArray("\x1A" "a\r\n") << 0 << QList<QByteArray>{"\x1A" "a"};
        QTest::newRow("NUL first") << bytes("\0a\r\n", 4) << 1 << QList<QByteArray>{};
        QTest::newRow("LF line ends") << QByteArray("a\nb\n") << 2 << QList<QByteArray>{"a", "b"};
        QTest::newRow("CR at the very end") << QByteArray("a\r") << 1 << QList<QByteArray>{"a"};
        QTest::newRow("a lone LF") << QByteArray("\n") << 1 << QList<QByteArray>{""};
        QTest::newRow("blanks kept, duplicates kept") << QByteArray(" a \r\n a \r\n") << 2
                                                      << QList<QByteArray>{" a ", " a "};
        QTest::newRow("byte-order mark stays in the first line")
            << QByteArray("\xEF\xBB\xBFkw\r\n") << 1 << QList<QByteArray>{"\xEF\xBB\xBFkw"};

        // Lines longer than any read block, and a Ctrl-Z past the first block.
        const QByteArray longLine(3 * 1024 * 1024 + 7, 'x');
        QTest::newRow("lines longer than a read block") << longLine + "\r\n" + longLine << 2
                                                        << QList<QByteArray>{longLine, longLine};
        QTest::newRow("Ctrl-Z after a long line") << longLine + "\n\x1A\n\n" << 1
                                                  << QList<QByteArray>{longLine, "\x1A", ""};
        // Blocks after the one that holds the Ctrl-Z are not counted either.
        const QList<QByteArray> manyY(100 * 1024 - 1, "y");
        QTest::newRow("Ctrl-Z before 200 KB of lines") << "x\n\x1A" + QByteArray("y\n").repeated(100 * 1024) << 1
                                                       << QList<QByteArray>{"x", "\x1Ay"} + manyY;
    }

    void readers()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QFETCH(QList<QByteArray>, lines);
        const QString path = writeFixture(content);
        QCOMPARE(CountFileLines(path), count);
        QCOMPARE(ReadTextLines(path), lines);

        // The import's one read gives both, each by its own rule; a UTF-8
        // byte-order mark says how the file is written and is no keyword's.
        const KeywordFile keywords = ReadKeywordFile(path);
        QCOMPARE(keywords.count, count);
        QList<QByteArray> keywordLines = lines;
        if (content.startsWith("\xEF\xBB\xBF"))
            keywordLines.first().remove(0, 3);
        QCOMPARE(keywords.lines.toList(), keywordLines);

        // The batched reader (mapped file) gives the same lines in order.
        QList<QByteArray> batched;
        ReadTextLineBatches(path, 2, [&batched](const QList<QByteArray> &batch) {
            QVERIFY(!batch.isEmpty() && batch.size() <= 2);
            for (const QByteArray &line : batch)
                batched.append(QByteArray(line.constData(), line.size())); // views end with the call
        });
        QCOMPARE(batched, lines);

        // The piece reader: every piece but the last ends at a break, and
        // the pieces, cut by the list rule, give the same lines.
        for (const qsizetype pieceSize : {qsizetype(3), qsizetype(1) << 20}) {
            QByteArray joined;
            QList<QByteArray> pieceLines;
            bool lastEndedAtBreak = true;
            ReadTextPieces(path, pieceSize, [&](QByteArrayView piece) {
                QVERIFY(!piece.isEmpty());
                QVERIFY2(lastEndedAtBreak, "a piece before the last did not end at a break");
                lastEndedAtBreak = piece.back() == '\r' || piece.back() == '\n';
                joined += piece;
            });
            const qsizetype nul = content.indexOf('\0');
            QCOMPARE(joined, nul < 0 ? content : content.left(nul));
            forEachTextLine(joined, [&](qsizetype from, qsizetype length) { pieceLines.append(joined.mid(from, length)); });
            QCOMPARE(pieceLines, lines);
        }
    }

    // Lines read together behave as separate byte strings: terminated, and
    // changing one leaves its neighbours alone.
    void readLinesAreIndependent()
    {
        QList<QByteArray> lines = ReadTextLines(writeFixture("ab\r\ncd\ref\n"));
        QCOMPARE(lines.size(), 3);
        for (const QByteArray &line : lines)
            QCOMPARE(line.constData()[line.size()], '\0');
        lines[0].append("XYZ");
        lines[1][0] = 'Q';
        QCOMPARE(lines, (QList<QByteArray>{"abXYZ", "Qd", "ef"}));
        const QByteArray kept = lines.takeLast();
        lines.clear();
        QCOMPARE(kept, QByteArray("ef"));
    }

    void countFailures_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QStringLiteral("nothere.txt") << QStringLiteral("File not found");
        QTest::newRow("missing folder") << QStringLiteral("nofolder/k.txt") << QStringLiteral("Invalid filename");
        // chmod does not keep root out, so a folder stands in for an unreadable file.
        QTest::newRow("unreadable (a folder)") << QStringLiteral("sub") << QStringLiteral("File access denied");
        QTest::newRow("a file used as a folder") << QStringLiteral("plain.txt/k.txt")
                                                << QStringLiteral("Invalid filename");
        QTest::newRow("a name too long") << QString(300, QLatin1Char('k')) << QStringLiteral("I/O error 206");
    }

    void countFailures()
    {
        QFETCH(QString, relative);
        QFETCH(QString, message);
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
        QFile plain(m_dir.filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString path = m_dir.filePath(relative);
        QCOMPARE(failureOf([&] { CountFileLines(path); }), message);
        QCOMPARE(failureOf([&] { ReadKeywordFile(path); }), message);
    }

    // A keyword list must be a regular file: a FIFO is refused as what it
    // is, before anything is read from it, even with a writer at its other
    // end (the import would otherwise wait for one, or read without end).
    void keywordListThatIsAFifo()
    {
#ifdef Q_OS_UNIX
        const QString path = m_dir.filePath(QStringLiteral("keywords.fifo"));
        QFile::remove(path);
        const FifoWriter writer(path, "k1\r\nk2\r\n");
        QVERIFY(writer.made());
        QCOMPARE(failureOf([&] { ReadKeywordFile(path); }),
                 QDir::toNativeSeparators(path) + QStringLiteral(" 不是普通文件，不能作为关键字列表文件导入"));
#else
        QSKIP("needs a FIFO");
#endif
    }

    // The list reader takes what a FIFO gives (a file named on the command
    // line may be one); a data file to merge must be a regular file, and
    // says so.
    void fifoAsATextSource()
    {
#ifdef Q_OS_UNIX
        const QString lines = m_dir.filePath(QStringLiteral("lines.fifo"));
        const QString data = m_dir.filePath(QStringLiteral("data.fifo"));
        QFile::remove(lines);
        QFile::remove(data);
        const FifoWriter linesWriter(lines, "k1\r\nk2\r\n");
        const FifoWriter dataWriter(data, "13900000001\r\n");
        QVERIFY(linesWriter.made() && dataWriter.made());
        QCOMPARE(failureOf([&] { QCOMPARE(ReadTextLines(lines), (QList<QByteArray>{"k1", "k2"})); }),
                 QStringLiteral("<no failure>"));
        QCOMPARE(failureOf([&] { ReadTextFile(data); }),
                 QDir::toNativeSeparators(data) + QStringLiteral(" 不是普通文件，不能作为数据文件合并"));
#else
        QSKIP("needs a FIFO");
#endif
    }

    // A name that is not UTF-8 is saved through a file of its own beside
    // it; where the name is a folder's, the save is refused before anything
    // is written, and leaves nothing.
    void foreignNamedSaveOntoAFolder()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray native = QFile::encodeName(dir.path()) + "/\xB9\xE3\xD6\xDD";
        QCOMPARE(::mkdir(native.constData(), 0700), 0);
        const QString path = SystemFile::nameFromBytes(native);
        const QString message = failureOf([&] { WriteTextLines(path, {"15800000002"}); });
        QVERIFY2(message.endsWith(QStringLiteral(" 不是普通文件，不能写入")), qPrintable(message));
        struct stat st;
        QVERIFY(::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode));
        int entries = 0;
        DIR *folder = ::opendir(QFile::encodeName(dir.path()).constData());
        QVERIFY(folder);
        while (const dirent *entry = ::readdir(folder))
            entries += qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0;
        ::closedir(folder);
        QCOMPARE(entries, 1);
        ::rmdir(native.constData()); // QTemporaryDir cannot name it
#else
        QSKIP("names are bytes on Unix only");
#endif
    }

    // A keyword list of exactly 256 MiB is read; one byte more is refused
    // with its size and the bound.
    void keywordListSizeBound_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exactly 256 MiB") << (qint64(256) << 20) << true;
        QTest::newRow("one byte more") << (qint64(256) << 20) + 1 << false;
    }

    void keywordListSizeBound()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        const QString path = m_dir.filePath(QStringLiteral("big.txt"));
        // Two keywords, then zero bytes (no disk taken): the list's text
        // ends at the first of them.
        QVERIFY(writeBytes(path, "k1\r\nk2\r\n"));
        QVERIFY(QFile::resize(path, size));
        if (accepted) {
            QCOMPARE(failureOf([&] {
                         const KeywordFile keywords = ReadKeywordFile(path);
                         QCOMPARE(keywords.lines.toList(), (QList<QByteArray>{"k1", "k2"}));
                         // The count stops at no NUL: the zero bytes are a third line to it.
                         QCOMPARE(keywords.count, 3);
                     }),
                     QStringLiteral("<no failure>"));
        } else {
            QCOMPARE(failureOf([&] { ReadKeywordFile(path); }),
                     QDir::toNativeSeparators(path) + QStringLiteral(" 有 268435457 字节，超过了关键字列表文件 268435456 字节的上限，未导入"));
        }
        QFile::remove(path);
    }

    void readFailures_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing file") << QStringLiteral("nothere.txt");
        QTest::newRow("missing folder") << QStringLiteral("nofolder/k.txt");
        QTest::newRow("a folder") << QStringLiteral("sub");
    }

    void readFailures()
    {
        QFETCH(QString, relative);
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
        const QString path = m_dir.filePath(relative);
        QCOMPARE(failureOf([&] { ReadTextLines(path); }),
                 QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path));
        QCOMPARE(failureOf([&] { ReadTextLineBatches(path, 16, [](const QList<QByteArray> &) {}); }),
                 QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path));
        QCOMPARE(failureOf([&] { ReadTextPieces(path, 16, [](QByteArrayView) {}); }),
                 QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path));
    }

    void writeRoundTrip_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray gbk = Ansi::fromUnicode(u"广州");
        QTest::newRow("no lines, no bytes") << QList<QByteArray>{} << QByteArray();
        QTest::newRow("each line ends CR LF") << QList<QByteArray>{"a", "", gbk} << "a\r\n\r\n" + gbk + "\r\n";
        QTest::newRow("one empty line") << QList<QByteArray>{""} << QByteArray("\r\n");
        const QByteArray big(2 * 1024 * 1024, 'z');
        QTest::newRow("lines longer than the write block")
            << QList<QByteArray>{"s", big, big, "t"} << "s\r\n" + big + "\r\n" + big + "\r\nt\r\n";
    }

    void writeRoundTrip()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, expected);
        // Written over an older, longer file: nothing of it may remain, and
        // no temporary file is left beside it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4 * 1024 * 1024, 'o'));
        old.close();
        WriteTextLines(path, lines);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), expected);
        f.close();
        QCOMPARE(ReadTextLines(path), lines);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});
    }

    // WriteTextFile puts down the bytes it is given, nothing more: no break
    // added at the end, none changed inside, no byte-order mark.
    void writeTextFileExactBytes_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray gbk = Ansi::fromUnicode(u"广州 服装 手机：");
        QTest::newRow("empty text, empty file") << QByteArray();
        QTest::newRow("lines with CR LF") << gbk + "\r\n" + gbk + "\r\n";
        QTest::newRow("no final break") << "a\r\n" + gbk;
        QTest::newRow("lone CR, LF, NUL and Ctrl-Z kept") << bytes("a\rb\nc\0d\x1A", 8);
        QTest::newRow("bigger than any write block") << QByteArray(3 * 1024 * 1024 + 1, 'z');
    }

    void writeTextFileExactBytes()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        QVERIFY(writeBytes(path, QByteArray(4 * 1024 * 1024, 'o')));
        WriteTextFile(path, text);
        QCOMPARE(fileBytes(path), text);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});
    }

    // A write that stops short (a full disk) fails, says which file and why,
    // and leaves the old file as it was, not cut off.
    void writeStoppedShort_data()
    {
        QTest::addColumn<bool>("wholeText");
        QTest::newRow("lines") << false;
        QTest::newRow("whole text") << true;
    }

    void writeStoppedShort()
    {
#ifdef Q_OS_LINUX
        QFETCH(bool, wholeText);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        const QByteArray old(50, 'o');
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        // A file size limit stands in for the full disk.
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 100;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const QString message = failureOf([&] {
            if (wholeText)
                WriteTextFile(path, QByteArray(300, 'x'));
            else
                WriteTextLines(path, QList<QByteArray>(30, "0123456789"));
        });
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        // Which file, and why.
        QCOMPARE(message, QStringLiteral("无法写入 %1：文件超出了大小限制").arg(QDir::toNativeSeparators(path)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});
#else
        QSKIP("needs a per-process file size limit");
#endif
    }

    void writeFailures_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("wholeText");
        QTest::addColumn<bool>("renameRefused");
        QTest::newRow("lines: missing folder") << QStringLiteral("nofolder/out.txt") << false << false;
        QTest::newRow("lines: a folder in the way") << QStringLiteral("sub") << false << false;
        QTest::newRow("whole text: missing folder") << QStringLiteral("nofolder/out.txt") << true << false;
        QTest::newRow("whole text: a folder in the way") << QStringLiteral("sub") << true << false;
        // The new text is complete, but cannot be put in the old file's place.
        QTest::newRow("lines: the final rename refused") << QStringLiteral("old.txt") << false << true;
        QTest::newRow("whole text: the final rename refused") << QStringLiteral("old.txt") << true << true;
    }

    void writeFailures()
    {
        QFETCH(QString, relative);
        QFETCH(bool, wholeText);
        QFETCH(bool, renameRefused);
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
        const QString path = m_dir.filePath(relative);
        // A folder is refused as no file to write, before a new file is made beside it.
        const QString expected = relative == QLatin1String("sub")
                                     ? QDir::toNativeSeparators(path) + QStringLiteral(" 不是普通文件，不能写入")
                                     : QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path);
        const auto write = [&] {
            if (wholeText)
                WriteTextFile(path, "15800000002\r\n18600000003\r\n");
            else
                WriteTextLines(path, {"15800000002", "18600000003"});
        };
        if (!renameRefused) {
            QCOMPARE(failureOf(write), expected);
            QVERIFY(QFileInfo(path).isDir() || !QFileInfo::exists(path));
            return;
        }
#ifdef HARVELO_CAN_REFUSE_RENAME
        const QByteArray old = "13900000001\r\n";
        QVERIFY(writeBytes(path, old));
        QString message;
        {
            RenameRefusal refusal;
            message = failureOf(write);
        }
        QCOMPARE(message, expected);
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("old*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("old.txt")});
#else
        QSKIP("needs the C library's rename to stand in for");
#endif
    }

    // A folder that takes no new files (the user may write the file but not
    // add one beside it): an existing file is written in place, both by
    // WriteTextLines (results, merge) and WriteTextFile (the builder); a new
    // one still cannot be made. Written in place, the file is only written
    // once it is closed.
    void folderClosedToNewFiles_data()
    {
        QTest::addColumn<bool>("wholeText");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("closeFails");
        QTest::newRow("lines over an existing file") << false << true << false;
        QTest::newRow("whole text over an existing file") << true << true << false;
        QTest::newRow("lines into a new file") << false << false << false;
        QTest::newRow("whole text into a new file") << true << false << false;
        QTest::newRow("lines over an existing file, its close failing") << false << true << true;
        QTest::newRow("whole text over an existing file, its close failing") << true << true << true;
    }

    void folderClosedToNewFiles()
    {
#ifdef HARVELO_CAN_REFUSE_NEW_FILES
        QFETCH(bool, wholeText);
        QFETCH(bool, exists);
        QFETCH(bool, closeFails);
#ifndef HARVELO_CAN_FAIL_CLOSE
        if (closeFails)
            QSKIP("needs the C library's close to stand in for");
#endif
        QTemporaryDir closed;
        QVERIFY(closed.isValid());
        const QString path = closed.filePath(QStringLiteral("out.txt"));
        if (exists)
            QVERIFY(writeBytes(path, "a much longer old content that must not survive\r\n"));
        QString message;
        {
            const NewFileRefusal refusal(closed.path());
#ifdef HARVELO_CAN_FAIL_CLOSE
            std::optional<CloseFailure> closeFailure;
            if (closeFails)
                closeFailure.emplace(path);
#endif
            message = failureOf([&] {
                if (wholeText)
                    WriteTextFile(path, "15800000002\r\n");
                else
                    WriteTextLines(path, {"15800000002"});
            });
        }
        if (closeFails) {
            QCOMPARE(message, QStringLiteral("无法写入 %1：磁盘读写出错").arg(QDir::toNativeSeparators(path)));
        } else if (exists) {
            QCOMPARE(message, QStringLiteral("<no failure>"));
            QCOMPARE(fileBytes(path), QByteArray("15800000002\r\n"));
        } else {
            QCOMPARE(message, QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path));
            QVERIFY(!QFile::exists(path));
        }
        QCOMPARE(QDir(closed.path()).entryList(QDir::Files | QDir::Hidden),
                 exists ? QStringList{QStringLiteral("out.txt")} : QStringList());
#else
        QSKIP("needs the C library's open64 to stand in for");
#endif
    }
};

QTEST_GUILESS_MAIN(TestTextLines)
#include "tst_textlines.moc"
