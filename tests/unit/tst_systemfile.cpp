// File names as the system's bytes, and what is refused where only a plain
// file will do.
#include "base/SystemFile.h"

#include "support/FailingSyncs.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// UTF-16 code units as given, lone surrogates included.
QString text(QStringView units) { return units.toString(); }
} // namespace

// Checks the SystemFile functions against files made with direct system calls, so that a fault in
// them cannot hide itself. The first table turns bytes into names and back, then has the system
// find the file by that name. The others cover syncing, refusing what is no plain file, saving
// through a temporary file, and telling whether two paths mean one file. The tests that touch the
// disk each make their own temporary folder, so rows leave nothing for one another.
class TestSystemFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Bytes that are valid UTF-8 become their characters; every byte that
    // is not part of valid UTF-8 travels as U+DC00 + byte, and comes back
    // as the same byte.
    void byteNames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("foreign");

        QTest::newRow("ASCII") << QByteArray("a b.txt") << QStringLiteral("a b.txt") << false;
        QTest::newRow("Chinese in UTF-8") << QByteArray("\xE5\xB9\xBF\xE5\xB7\x9E.txt") << QStringLiteral("广州.txt")
                                          << false;
        // None of the four bytes forms a valid sequence: B9 is a continuation byte without a lead,
        // and E3 and D6 are leads followed by no continuation byte. Each is escaped alone, B9
        // becoming DCB9, and ".txt" stays as it is.
        QTest::newRow("Chinese in GBK") << QByteArray("\xB9\xE3\xD6\xDD.txt") << text(u"\xDCB9\xDCE3\xDCD6\xDCDD.txt")
                                        << true;
        // A lenient decoder would read these two bytes as U+0000. A name decoded that way could
        // not be turned back into the same bytes.
        QTest::newRow("two-byte lead C0, an overlong form") << QByteArray("\xC0\x80") << text(u"\xDCC0\xDC80")
                                                            << true;
        QTest::newRow("two-byte lead C1, an overlong form") << QByteArray("a\xC1\xBF") << text(u"a\xDCC1\xDCBF")
                                                            << true;
        QTest::newRow("lowest real two-byte lead C2") << QByteArray("\xC2\x80") << text(u"\x0080") << false;
        // Decoded, this would be U+07FF, which fits in two bytes, so the three-byte form is not
        // valid. The next row is U+0800, the first character that needs three.
        QTest::newRow("overlong three-byte form after E0") << QByteArray("\xE0\x9F\xBF")
                                                           << text(u"\xDCE0\xDC9F\xDCBF") << true;
        QTest::newRow("lowest real three-byte form after E0") << QByteArray("\xE0\xA0\x80") << text(u"\x0800")
                                                              << false;
        QTest::newRow("surrogate D800 in UTF-8") << QByteArray("\xED\xA0\x80") << text(u"\xDCED\xDCA0\xDC80")
                                                 << true;
        QTest::newRow("last character before the surrogates") << QByteArray("\xED\x9F\xBF") << text(u"\xD7FF")
                                                              << false;
        // The bytes would stand for U+110000, one past the last character. All four must be
        // escaped, the three continuation bytes included.
        QTest::newRow("F4 lead beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80")
                                                 << text(u"\xDCF4\xDC90\xDC80\xDC80") << true;
        QTest::newRow("U+10FFFF, the last character") << QByteArray("\xF4\x8F\xBF\xBF") << text(u"\xDBFF\xDFFF")
                                                      << false;
        // The literals are split because a hex escape takes in every hex digit that follows, and
        // "A" and "B" are hex digits. The lead byte alone is escaped; the letters after it must
        // not be swallowed as part of its sequence.
        QTest::newRow("three-byte lead before ASCII") << QByteArray("\xE4" "AB") << text(u"\xDCE4" u"AB") << true;
        QTest::newRow("three-byte lead and one more byte before ASCII")
            << QByteArray("\xE4\xB8" "A") << text(u"\xDCE4\xDCB8" u"A") << true;
        QTest::newRow("three-byte sequence cut at the end") << QByteArray("a\xE4\xB8") << text(u"a\xDCE4\xDCB8")
                                                            << true;
        // Its UTF-16 ends in DC80, what the byte 0x80 travels as; after a
        // high surrogate it is the character's own half.
        QTest::newRow("U+10080, whose low half looks like an escape") << QByteArray("\xF0\x90\x82\x80")
                                                                     << text(u"\xD800\xDC80") << false;
        // DC80 occurs twice with different meanings. The first completes the pair begun by D800
        // and belongs to U+10080; the second has no high half before it and stands for the byte
        // 0x80. That unpaired half is what makes the name foreign.
        QTest::newRow("U+10080 before a foreign byte") << QByteArray("\xF0\x90\x82\x80\x80")
                                                       << text(u"\xD800\xDC80\xDC80") << true;
        QTest::newRow("a lone continuation byte") << QByteArray("\x80") << text(u"\xDC80") << true;
        QTest::newRow("bytes no UTF-8 uses") << QByteArray("\xF8\xFF") << text(u"\xDCF8\xDCFF") << true;
    }

    void byteNames()
    {
#ifdef Q_OS_UNIX
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(bool, foreign);
        QCOMPARE(SystemFile::nameFromBytes(bytes), name);
        // The way back must give exactly the original bytes, or a file found under a name could
        // not be opened by it again.
        QCOMPARE(SystemFile::nameToBytes(name), bytes);
        QCOMPARE(SystemFile::hasForeignBytes(name), foreign);

        // The system finds the file made under those bytes by its name.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray native = QFile::encodeName(dir.path()) + '/' + bytes;
        // The file is made with the raw bytes, past both Qt and SystemFile, so that the lookup
        // below is a real test of the name. A row's bytes must not contain a slash or a NUL, which
        // no Unix file name can hold.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "12", 2), ssize_t(2));
        ::close(fd);
        const QString path = dir.path() + QLatin1Char('/') + name;
        QVERIFY(SystemFile::exists(path));
        QCOMPARE(SystemFile::size(path), qint64(2));
        QFile file;
        QVERIFY(SystemFile::openForReading(file, path, SystemFile::Accept::RegularOnly).ok());
        QCOMPARE(file.readAll(), QByteArray("12"));
        ::unlink(native.constData()); // QTemporaryDir cannot name it
#else
        QSKIP("names are bytes on Unix only");
#endif
    }

    // What is written reaches the disk before it counts as kept: the syncs
    // are made, and one the system refuses is a failure, never success.
    void syncsReachTheSystem_data()
    {
        QTest::addColumn<QString>("what"); // "data", "folder" or "byte-named file"
        QTest::addColumn<int>("failing");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<int>("fileSyncs");
        QTest::addColumn<int>("folderSyncs");
        using F = FailingSyncs::Failing;
        QTest::newRow("a file's data") << QStringLiteral("data") << int(F::Nothing) << true << 1 << 0;
        QTest::newRow("a file's data refused") << QStringLiteral("data") << int(F::FileSync) << false << 1 << 0;
        QTest::newRow("a folder's entries") << QStringLiteral("folder") << int(F::Nothing) << true << 0 << 1;
        // Opening the folder comes before syncing it, so a refused open means no sync is attempted
        // and both counts stay 0.
        QTest::newRow("a folder that cannot be opened") << QStringLiteral("folder") << int(F::FolderOpen) << false << 0
                                                        << 0;
        QTest::newRow("a folder's entries refused") << QStringLiteral("folder") << int(F::FolderSync) << false << 0
                                                    << 1;
        QTest::newRow("a byte-named file before its rename") << QStringLiteral("byte-named file") << int(F::Nothing)
                                                             << true << 1 << 0;
        // The sync is tried once and refused, so commit must stop before the rename. The target
        // then still reads "old".
        QTest::newRow("a byte-named file refused, the old one stays")
            << QStringLiteral("byte-named file") << int(F::FileSync) << false << 1 << 0;
    }
    void syncsReachTheSystem()
    {
#ifdef HARVELO_CAN_FAIL_SYNCS
        QFETCH(QString, what);
        QFETCH(int, failing);
        QFETCH(bool, synced);
        QFETCH(int, fileSyncs);
        QFETCH(int, folderSyncs);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("old.txt"));
        QVERIFY(writeBytes(target, "old"));
        QFile file(dir.filePath(QStringLiteral("data.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("13800000001\r\n"), qint64(13));
        // The target's name is plain ASCII: this class works for any name, not just for those with
        // foreign bytes. It is opened and written before the watch starts, so the counts cover the
        // commit alone.
        SystemFile::ByteNamedSaveFile byteNamed(target);
        QVERIFY(byteNamed.openNew());
        QCOMPARE(byteNamed.write("new"), qint64(3));
        bool result;
        {
            const SyncWatch watch{FailingSyncs::Failing(failing)};
            if (what == u"data")
                result = SystemFile::syncData(file);
            else if (what == u"folder")
                result = SystemFile::syncFolder(dir.path());
            else
                result = byteNamed.commit();
            // Compared while the watch is still alive, since the counters belong to the watched
            // stretch. The result of the call itself is checked after the block.
            QCOMPARE(FailingSyncs::fileSyncs, fileSyncs);
            QCOMPARE(FailingSyncs::folderSyncs, folderSyncs);
            // Attempts are counted, so the row whose open is refused also expects 1. Syncing a
            // file's data and committing a byte-named file open no folder.
            QCOMPARE(FailingSyncs::folderOpens, what == u"folder" ? 1 : 0);
        }
        QCOMPARE(result, synced);
        if (what == u"byte-named file")
            QCOMPARE(fileBytes(target), QByteArray(synced ? "new" : "old"));
#else
        QSKIP("needs the C library's fdatasync, fsync and open to stand in for");
#endif
    }

    // Where only a plain file will do, a FIFO is refused at once, without
    // waiting for a writer; a link counts as what it points to.
    void onlyPlainFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("regularOrMissing");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("error");

        QTest::newRow("regular file") << QStringLiteral("file") << true << true << 0;
        QTest::newRow("missing file") << QStringLiteral("missing") << true << false << ENOENT;
        QTest::newRow("missing folder") << QStringLiteral("nofolder/missing") << true << false << ENOENT;
        QTest::newRow("folder") << QStringLiteral("folder") << false << false << EISDIR;
        // The FIFO is turned away for its kind and not by a failed system call, so the error is 0
        // although nothing is opened. Callers have to look at ok() and not at the error alone.
        QTest::newRow("FIFO") << QStringLiteral("fifo") << false << false << 0;
        QTest::newRow("link to a file") << QStringLiteral("link-to-file") << true << true << 0;
        QTest::newRow("link to a FIFO") << QStringLiteral("link-to-fifo") << false << false << 0;
        // A link whose target is gone counts as missing, not as something of the wrong kind, so a
        // path like this is accepted where a file may still be created.
        QTest::newRow("link to nothing") << QStringLiteral("link-to-nothing") << true << false << ENOENT;
    }

    void onlyPlainFiles()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, kind);
        QFETCH(bool, regularOrMissing);
        QFETCH(bool, opened);
        QFETCH(int, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray at = QFile::encodeName(dir.path()) + '/';
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("file")), "abc"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // Nobody ever opens this FIFO for writing, so an ordinary blocking open for reading would
        // hang the test here instead of failing it.
        QCOMPARE(::mkfifo(QByteArray(at + "fifo").constData(), 0600), 0);
        // Link targets are relative and are resolved from the folder the link is in, so they need
        // no full path. "gone" is never created.
        QCOMPARE(::symlink("file", QByteArray(at + "link-to-file").constData()), 0);
        QCOMPARE(::symlink("fifo", QByteArray(at + "link-to-fifo").constData()), 0);
        QCOMPARE(::symlink("gone", QByteArray(at + "link-to-nothing").constData()), 0);

        const QString path = dir.filePath(kind);
        QCOMPARE(SystemFile::isRegularOrMissing(path), regularOrMissing);
        QFile file;
        const SystemFile::Opened result = SystemFile::openForReading(file, path, SystemFile::Accept::RegularOnly);
        QCOMPARE(result.ok(), opened);
        QCOMPARE(file.isOpen(), opened);
        QCOMPARE(result.error, error);
        // With an error set, nothing is asked of the regular field. Without one it separates the
        // two cases left: true for a file that was opened, false for a FIFO that was refused.
        if (error == 0)
            QCOMPARE(result.regular, regularOrMissing);
        if (opened) {
            QCOMPARE(result.size, qint64(3));
            QCOMPARE(file.readAll(), QByteArray("abc"));
        }
#else
        QSKIP("FIFOs and links are the Unix system's");
#endif
    }

    // A name with foreign bytes is saved through a new file beside it: put
    // in its place with the target's mode, or gone when not committed.
    void savedUnderAForeignName_data()
    {
        QTest::addColumn<int>("modeBefore"); // -1: no file before
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed over a file of mode 0644") << 0644 << true;
        QTest::newRow("committed as a new file") << -1 << true;
        QTest::newRow("left uncommitted over a file") << 0644 << false;
        QTest::newRow("left uncommitted, no file before") << -1 << false;
    }

    void savedUnderAForeignName()
    {
#ifdef Q_OS_UNIX
        QFETCH(int, modeBefore);
        QFETCH(bool, commit);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray native = QFile::encodeName(dir.path()) + "/\xB9\xE3\xD6\xDD.txt";
        // The whole path is converted, not just the last part. The folder's own bytes are valid
        // UTF-8 or are escaped in the same way.
        const QString path = SystemFile::nameFromBytes(native);
        QVERIFY(SystemFile::hasForeignBytes(path));
        if (modeBefore >= 0) {
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "old", 3), ssize_t(3));
            // The mode given to open is reduced by the umask, so the wanted mode is set
            // afterwards, where the umask has no effect.
            QCOMPARE(::fchmod(fd, mode_t(modeBefore)), 0);
            ::close(fd);
        }
        {
            // The block ends the object's life before the folder is listed. Without a commit, its
            // destructor is what has to remove the new file.
            SystemFile::ByteNamedSaveFile file(path);
            QVERIFY(file.openNew());
            QCOMPARE(file.write("new"), qint64(3));
            if (commit)
                QVERIFY(file.commit());
        }
        // Asked of the system: Qt lists no name that is not UTF-8.
        QList<QByteArray> left;
        DIR *folder = ::opendir(QFile::encodeName(dir.path()).constData());
        QVERIFY(folder);
        while (const dirent *entry = ::readdir(folder))
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                left.append(entry->d_name);
        ::closedir(folder);
        // The full listing is compared, so a leftover temporary file fails the test as surely as a
        // missing target. An uncommitted save with no file before must leave the folder empty.
        QCOMPARE(left, commit || modeBefore >= 0 ? QList<QByteArray>{"\xB9\xE3\xD6\xDD.txt"} : QList<QByteArray>{});
        if (left.isEmpty())
            return;
        QFile saved;
        QVERIFY(SystemFile::openForReading(saved, path, SystemFile::Accept::RegularOnly).ok());
        QCOMPARE(saved.readAll(), QByteArray(commit ? "new" : "old"));
        struct stat st;
        QCOMPARE(::stat(native.constData(), &st), 0);
        // The umask can be read only by setting it, so it is set to 0 for a moment and put back by
        // the next call.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // A replaced or untouched file keeps its earlier mode. A new one gets what an ordinary
        // create would give: with a umask of 022, 0666 becomes 0644, and not the tighter mode a
        // temporary file may start with.
        QCOMPARE(st.st_mode & 07777, modeBefore >= 0 ? mode_t(modeBefore) : mode_t(0666 & ~mask));
        ::unlink(native.constData()); // QTemporaryDir cannot name it
#else
        QSKIP("names are bytes on Unix only");
#endif
    }

    void sameFile_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("a missing file and its name with a trailing slash")
            << QStringLiteral("missing/") << QStringLiteral("missing") << true;
        // Neither path can be looked up on disk, and failing alike must not make them equal. The
        // names have to decide, while the row above still treats a trailing slash as no
        // difference.
        QTest::newRow("two missing files") << QStringLiteral("missing") << QStringLiteral("other") << false;
        QTest::newRow("a file and a link to it") << QStringLiteral("file") << QStringLiteral("link") << true;
        QTest::newRow("a file and a missing name") << QStringLiteral("file") << QStringLiteral("missing") << false;
    }

    void sameFile()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("file")), "abc"));
        // The link gives one file two different names, so comparing the paths as text cannot give
        // the answer that row expects.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("file")), dir.filePath(QStringLiteral("link"))));
        QCOMPARE(SystemFile::sameFile(dir.filePath(a), dir.filePath(b)), same);
    }
};

// A QCoreApplication is enough here, as nothing is shown on screen.
QTEST_GUILESS_MAIN(TestSystemFile)
#include "tst_systemfile.moc"
