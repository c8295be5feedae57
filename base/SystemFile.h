#pragma once
// Opening files as the system names them, and refusing what is no plain
// file where only a plain file will do.
//
// A file name on Unix is any bytes. Qt's own conversion turns bytes that are
// not UTF-8 into U+FFFD, so such a file could be neither opened nor written
// under its name. Names that come in as bytes (the command-line tool's
// arguments) are carried in a QString with each such byte as U+DC80 + byte,
// a lone surrogate no real name decodes to, and given back byte for byte
// where the file is opened. Names without such bytes open exactly as before.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QIODevice>
#include <QString>


namespace SystemFile {

// The name's bytes as text: UTF-8 decoded, every byte that is not part of
// valid UTF-8 kept as U+DC80 + byte.
QString nameFromBytes(QByteArrayView bytes);
// The inverse: the bytes nameFromBytes was given (UTF-8 for every other
// character). Also right for a message that quotes such a name.
QByteArray nameToBytes(QStringView name);
// True when the name holds bytes that Qt's file functions cannot pass on.
bool hasForeignBytes(QStringView name);

enum class Accept {
    AnyFile,     // pipes and devices too, waited for as the system waits
    RegularOnly, // a FIFO, a device or a socket is refused without waiting for it
};

// What openForReading found.
struct Opened
{
    int error = 0;        // the system's error number; 0 when opened or refused as not regular
    bool regular = true;  // false: not a regular file, and with RegularOnly not opened
    qint64 size = 0;      // the file's size when regular
    bool open = false;    // the file is open for reading
    bool ok() const { return open; }
};

// Opens `path` for reading into `file` (mode added to ReadOnly). With
// RegularOnly the file is opened without waiting (a FIFO opened for reading
// waits for a writer otherwise) and closed again at once when it is not a
// regular file; a link counts as what it points to.
Opened openForReading(QFile &file, const QString &path, Accept accept,
                      QIODevice::OpenMode mode = QIODevice::NotOpen);

// Whether `path` is a regular file, a link to one, or missing; asked without
// opening anything.
bool isRegularOrMissing(const QString &path);

// What a name itself is, a link not followed.
enum class Kind { Missing, Regular, Folder, Link, Pipe, Device, Socket, Other };
struct Entry
{
    Kind kind = Kind::Missing;
    bool own = true; // owned by the user the program runs as (true when missing)
    int error = 0;   // the system's error when the name could not be looked at (not ENOENT)
    // A regular file of the user's own, or nothing yet.
    bool isOwnRegularOrMissing() const { return error == 0 && own && (kind == Kind::Regular || kind == Kind::Missing); }
};
Entry lookAt(const QString &path);
// The kind as a person reads it: "符号链接", "命名管道", "设备文件" and so on.
QString kindText(Kind kind);
// What stands under `path` for a message, when it is no regular file of the
// user's own: "符号链接", "其他用户的普通文件"; empty when it is one, or missing.
QString foreignText(const Entry &entry);

// Opens a regular file of the user's own into `file` for reading and
// writing, creating it (with `created` set) when it is missing, and never
// through a link, a pipe, a device or a folder: the name is looked at first,
// opened without following a link and without waiting (a FIFO opened for
// writing would wait for a reader, a device might do anything on open), and
// what was opened is looked at again before it is used. False when not
// opened: `problem` then says what stands there ("符号链接"), or is empty
// when the system refused (the file's errorString() or errno says why).
bool openOwnRegular(QFile &file, const QString &path, bool *created = nullptr, QString *problem = nullptr);

// Whether the two names are the same existing file (same device and node).
// False when either is missing.
bool sameExistingFile(const QString &a, const QString &b);
// Whether the two names are one file: the same existing file, or, where
// either is missing, the same absolute name.
bool sameFile(const QString &a, const QString &b);
// Whether the file exists (a link to a missing file does not).
bool exists(const QString &path);
// The file's size, or -1.
qint64 size(const QString &path);

// Pushes what has been written to the open `file` through to the disk (its
// data and its length; fdatasync where there is one), so that a power cut
// after it returns cannot take it back. False when the system refuses.
bool syncData(QFile &file);
// Makes the names in `folder` durable: a file created there survives a power
// cut only once its folder's entry has reached the disk too. A no-op where
// the system keeps folder entries durable itself.
bool syncFolder(const QString &folder);

// A whole-file write for a name with foreign bytes, which QSaveFile cannot
// take: a new file beside the target, put in its place by commit(). Dropped
// uncommitted, the new file goes and the target stays.
class ByteNamedSaveFile : public QFile
{
public:
    explicit ByteNamedSaveFile(const QString &path);
    ~ByteNamedSaveFile() override;

    // Opens the new file for writing, unbuffered; false when no file can be
    // made beside the target.
    bool openNew();
    // Syncs, closes and renames; false on any failure (the target stays).
    bool commit();

private:
    QByteArray m_target;
    QByteArray m_temporary;
    bool m_committed = false;
};

} // namespace SystemFile
