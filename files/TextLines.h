#pragma once
// The two line readers of text files and the line writer. Failures raise
// HarveloError with the texts users know from the program on Windows.
#include "base/Error.h"
#include "base/LineList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstring>
#include <functional>
#include <memory>

class QFileDevice;

// Lines under the text-reader rule: a line ends at LF (a CR before it belongs
// to the break); the text ends at end of file or the first 0x1A. Raises
// "File not found", "Invalid filename", "Too many open files",
// "File access denied" or "I/O error %d".
qint32 CountFileLines(const QString &path);

// Lines under the list rule: CR LF, CR or LF end a line; the text ends at the
// first NUL. Raises "Cannot open file %s".
QList<QByteArray> ReadTextLines(const QString &path);

// A keyword list file, read once: its count under the text-reader rule of
// CountFileLines and its lines under the list rule of ReadTextLines, both
// from the same bytes. Only a regular file (or a link to one) is read; a
// FIFO, a device or a socket is refused before anything is read from it, so
// nothing waits for a writer or reads without end. A file of more than
// MaxKeywordFileSize bytes is refused too. Raises what CountFileLines raises
// when the file cannot be opened or read, "%s 不是普通文件，不能作为关键字列表文件导入"
// or "%s 有 %d 字节，超过了关键字列表文件 %d 字节的上限，未导入".
//
// A file saved as UTF-8 is turned into GBK first (files/KeywordText.h says
// how it is told from GBK), and refused with
// "%s 第 %s 行有 GBK 编码无法表示的字符，未导入；请改写这些关键字后重新导入"
// when a line holds a character GBK cannot hold.
struct KeywordFile
{
    qint32 count = 0;
    LineList lines;
    bool fromUtf8 = false; // read as UTF-8 and turned into GBK
};
// 256 MiB: ten million keywords and more at the usual twenty-odd bytes, far
// more than a run ever gets through at one page per second or slower, and
// held in memory at the file's size plus 4 bytes a line (at most 1.25 GiB,
// for a file of nothing but line breaks).
constexpr qint64 MaxKeywordFileSize = qint64(256) << 20;
KeywordFile ReadKeywordFile(const QString &path);

// The whole file's bytes, for the merge, which cuts the lines itself with
// forEachTextLine. The file is read in pieces of a few megabytes; onPiece,
// when given, is told each piece's byte count (a merge shows its progress
// and may throw to stop). Only a regular file (or a link to one) is read:
// a FIFO would be waited on or read as empty, a device might never end.
// Raises "Cannot open file %s", "Stream read error" or
// "%s 不是普通文件，不能作为数据文件合并".
QByteArray ReadTextFile(const QString &path, const std::function<void(qint64 bytes)> &onPiece = {});

// The merge's sources looked at before anything is read or written: the
// first that exists and is no regular file (a FIFO, a device, a socket, a
// folder) raises "%s 不是普通文件，不能作为数据文件合并", so that the output
// stays as it was. A missing source is left to the merge, which reports it
// where the list reaches it.
void CheckMergeSources(const QStringList &sources);

// The same lines as ReadTextLines, handed over in batches of at most
// `batchSize` lines that are valid only during the call. The file is mapped
// rather than copied where the system allows, so a big file is scanned at the
// speed of memory. Raises what ReadTextLines raises.
void ReadTextLineBatches(const QString &path, qsizetype batchSize,
                         const std::function<void(const QList<QByteArray> &lines)> &onBatch);

// The text of the file at `path` (up to its first NUL) in pieces of about
// `pieceSize` bytes, each valid during the call. A piece ends at a line
// break or where the text ends, so every line lies whole in one piece,
// though a CR LF pair may be split between two. Raises what ReadTextLines
// raises.
void ReadTextPieces(const QString &path, qsizetype pieceSize,
                    const std::function<void(QByteArrayView piece)> &onPiece);

// The list rule on text in memory: calls onLine(from, length) for every line,
// in order. The text ends at its first NUL; CR LF, CR or LF end a line; the
// bytes after the last break are a line if there are any. The break byte
// after a line may be overwritten by onLine: it is read before the call.
template<typename OnLine>
void forEachTextLine(QByteArrayView text, OnLine &&onLine)
{
    const char *const data = text.data();
    qsizetype length = text.size();
    if (const void *nul = length > 0 ? std::memchr(data, 0, size_t(length)) : nullptr)
        length = static_cast<const char *>(nul) - data;
    const char *const end = data + length;
    const auto find = [end](const char *from, char c) {
        const void *hit = from < end ? std::memchr(from, c, size_t(end - from)) : nullptr;
        return hit ? static_cast<const char *>(hit) : end;
    };
    // The next LF and the next CR are each looked up once and kept until
    // passed, so a file without CR costs one search for it, not one a line.
    const char *nextLf = find(data, '\n');
    const char *nextCr = find(data, '\r');
    const char *start = data;
    for (;;) {
        const char *brk = nextLf < nextCr ? nextLf : nextCr;
        if (brk == end)
            break;
        const bool crLf = *brk == '\r' && brk + 1 < end && brk[1] == '\n';
        onLine(start - data, brk - start);
        start = brk + (crLf ? 2 : 1);
        if (nextLf < start)
            nextLf = find(start, '\n');
        if (nextCr < start)
            nextCr = find(start, '\r');
    }
    if (start < end)
        onLine(start - data, end - start);
}

// A write that stopped short (a full disk, say): the file that could not be
// written and the system's reason. The message says both, in the window's
// language: "无法写入 %s：%s"; the command-line tool words it in its own.
class FileWriteError : public HarveloError
{
public:
    FileWriteError(const QString &path, int systemError);
    const QString &path() const { return m_path; }
    int systemError() const { return m_systemError; }

private:
    QString m_path;
    int m_systemError;
};

// The system's reason for a failed write as the window says it.
QString writeFailureReason(int systemError);

// Each line followed by CR LF, nothing else; written whole (temporary file,
// then rename). Where no temporary file can be made beside the target (a
// folder closed to new files) but the target itself may be written, it is
// written in place instead: then a failure midway leaves it cut. Raises
// "Cannot create file %s" or FileWriteError.
void WriteTextLines(const QString &path, const QList<QByteArray> &lines);

// These bytes exactly, nothing added; written like WriteTextLines.
// Raises "Cannot create file %s" or FileWriteError.
void WriteTextFile(const QString &path, QByteArrayView text);

// Refuses an output that exists and is no regular file (a pipe, a device, a
// socket, a folder): a new file renamed into its place would take it over
// (whoever reads the pipe gets nothing, and root would replace the system's
// /dev/null). Raises "%s 不是普通文件，不能写入". Every writer of an output
// calls it before writing anything.
void RefuseIrregularOutput(const QString &path);

// The writer behind WriteTextLines, for lines that are not held as a list.
// The target is replaced only by commit(); a writer dropped without it
// leaves the old file as it was, unless it writes in place.
class TextLineWriter
{
public:
    // Raises "Cannot create file %s".
    explicit TextLineWriter(const QString &path);
    ~TextLineWriter();
    TextLineWriter(const TextLineWriter &) = delete;
    TextLineWriter &operator=(const TextLineWriter &) = delete;

    // The line and CR LF. Raises FileWriteError.
    void write(QByteArrayView line);
    // Puts the new file in place of the old. Raises FileWriteError or
    // "Cannot create file %s".
    void commit();
    // True when the target is being overwritten directly (see
    // WriteTextLines): it was emptied when the writer was made.
    bool inPlace() const { return m_inPlace; }

private:
    void flush();

    QString m_path;
    bool m_inPlace = false; // set while m_file is opened
    std::unique_ptr<QFileDevice> m_file;
    QByteArray m_block;
};
