// The reading half of TextLines.h: the keyword list, the data files and the
// line counts, each read once and cut under its rule without copying a line
// where that can be helped; the home system's error messages for a file that
// cannot be opened or read. The writing half is TextLineWriter.cpp.
#include "files/TextLines.h"

#include "files/KeywordText.h"

#include "base/AnsiText.h"
#include "base/Error.h"
#include "base/SystemFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The messages users know for each I/O error code of the Windows runtime.
HarveloError ioError(int code)
{
    switch (code) {
    case 2: return HarveloError(Ansi::ascii("File not found"));
    case 3: return HarveloError(Ansi::ascii("Invalid filename"));
    case 4: return HarveloError(Ansi::ascii("Too many open files"));
    case 5: return HarveloError(Ansi::ascii("File access denied"));
    case 100: return HarveloError(Ansi::ascii("Read beyond end of file"));
    case 101: return HarveloError(Ansi::ascii("Disk full"));
    case 106: return HarveloError(Ansi::ascii("Invalid numeric input"));
    default: return HarveloError(Ansi::ascii("I/O error %1").arg(code));
    }
}

// This system's errno turned into the code the home system would have given
// for the same open or read.
int homeErrorCode(int err, const QString &path)
{
    switch (err) {
    case ENOENT:
        // One errno for both; the home system tells a missing folder apart.
        return QFileInfo(path).absoluteDir().exists() ? 2 : 3;
    case ENOTDIR:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EISDIR: // opening a folder as a file is refused as access denied there
        return 5;
    case EIO:
        return 30; // read fault
    case EBUSY:
    case ETXTBSY:
        return 32; // sharing violation
    case ENAMETOOLONG:
        return 206;
    default:
        return err;
    }
}

struct FileCloser
{
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle openForReading(const QString &path)
{
#ifdef Q_OS_WIN
    return FileHandle(_wfopen(reinterpret_cast<const wchar_t *>(path.utf16()), L"rb"));
#else
    return FileHandle(std::fopen(QFile::encodeName(path).constData(), "rb"));
#endif
}

// A line that shares the storage of the whole text instead of owning a copy:
// a million keywords then cost one allocation, not a million. The byte after
// the line has been set to NUL, so the line is terminated like any other.
QByteArray sharedSlice(QByteArray &whole, qsizetype from, qsizetype length)
{
    QByteArray::DataPointer &d = whole.data_ptr();
    d.d_ptr()->ref();
    return QByteArray(QByteArray::DataPointer(d.d_ptr(), d.data() + from, length));
}

} // namespace

qint32 CountFileLines(const QString &path)
{
    errno = 0;
    FileHandle file = openForReading(path);
    if (!file)
        throw ioError(homeErrorCode(errno, path));
    // Our own buffer is big enough; the stream's would only add a copy.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);

    // A small file is read into a small block; the full megabyte is taken
    // only once the first block has been filled. Neither is cleared: only
    // the bytes read are looked at. (A fresh megabyte, cleared, cost more
    // than counting a small file.)
    constexpr size_t FirstBlockSize = size_t(1) << 16;
    constexpr size_t BlockSize = size_t(1) << 20;
    size_t blockSize = FirstBlockSize;
    auto block = std::make_unique_for_overwrite<char[]>(blockSize);
    qint64 lines = 0;
    bool openLine = false; // bytes after the last LF
    for (;;) {
        errno = 0;
        const size_t got = std::fread(block.get(), 1, blockSize, file.get());
        if (got == 0) {
            if (std::ferror(file.get()))
                throw ioError(homeErrorCode(errno, path));
            break;
        }
        const char *begin = block.get();
        const char *end = begin + got;
        // Ctrl-Z ends the text; nothing after it is read.
        const char *eof = static_cast<const char *>(std::memchr(begin, 0x1A, got));
        if (eof)
            end = eof;
        const char *p = begin;
        bool sawLf = false;
        while (const void *lf = std::memchr(p, '\n', size_t(end - p))) {
            ++lines;
            p = static_cast<const char *>(lf) + 1;
            sawLf = true;
        }
        if (sawLf)
            openLine = p != end;
        else if (end != begin)
            openLine = true;
        if (eof)
            break;
        if (got == blockSize && blockSize < BlockSize) {
            blockSize = BlockSize;
            block = std::make_unique_for_overwrite<char[]>(blockSize);
        }
    }
    if (openLine)
        ++lines;
    return qint32(lines);
}

namespace {

constexpr qint64 ReadPiece = qint64(8) << 20;

// The whole file, read in pieces into a text sized once from the file's
// size; onPiece, when given, hears of each piece's byte count and may throw
// to stop the reading.
HarveloError notRegularForMerge(const QString &path)
{
    return HarveloError(QStringLiteral("%1 不是普通文件，不能作为数据文件合并").arg(shownPath(path)));
}

QByteArray readWholeFile(const QString &path, const std::function<void(qint64 bytes)> &onPiece = {},
                         SystemFile::Accept accept = SystemFile::Accept::AnyFile)
{
    QFile file;
    const SystemFile::Opened opened = SystemFile::openForReading(file, path, accept, QIODevice::Unbuffered);
    if (opened.error == 0 && !opened.regular && accept == SystemFile::Accept::RegularOnly)
        throw notRegularForMerge(path);
    if (!opened.ok())
        throw HarveloError(Ansi::ascii("Cannot open file %1").arg(shownPath(path)));
    QByteArray text;
    const qint64 size = file.size();
    text.reserve(qsizetype(std::max<qint64>(size, 0)));
    const auto take = [&](qint64 got) {
        if (got < 0)
            throw HarveloError(Ansi::ascii("Stream read error"));
        if (onPiece)
            onPiece(got);
    };
    for (;;) {
        const qsizetype used = text.size();
        if (size > used) {
            const qint64 want = std::min(ReadPiece, size - used);
            text.resize(used + qsizetype(want));
            const qint64 got = file.read(text.data() + used, want);
            text.resize(used + qsizetype(std::max<qint64>(got, 0)));
            take(got);
            if (got == 0)
                break;
            continue;
        }
        // Where the file was to end: whatever it has grown by since (or a
        // file whose size is not known beforehand) is added piece by piece,
        // so the text read so far is not moved for a last empty read.
        char piece[1 << 16];
        const qint64 got = file.read(piece, sizeof piece);
        take(got);
        if (got == 0)
            break;
        text.append(piece, qsizetype(got));
    }
    return text;
}

} // namespace

QList<QByteArray> ReadTextLines(const QString &path)
{
    QByteArray text = readWholeFile(path);
    QList<QByteArray> lines;
    if (text.isEmpty())
        return lines;

    // Count first so that the list is allocated once.
    qsizetype count = 0;
    forEachTextLine(text, [&count](qsizetype, qsizetype) { ++count; });
    lines.reserve(count);

    char *data = text.data();
    forEachTextLine(text, [&](qsizetype from, qsizetype length) {
        // The break (or the NUL that ended the text, or the array's own
        // terminator) becomes the line's terminator.
        data[from + length] = '\0';
        lines.append(sharedSlice(text, from, length));
    });
    return lines;
}

namespace {

// The text-reader rule of CountFileLines on bytes in memory.
qint64 textReaderLineCount(QByteArrayView text)
{
    const char *const begin = text.data();
    const char *end = begin + text.size();
    if (const void *eof = text.isEmpty() ? nullptr : std::memchr(begin, 0x1A, size_t(text.size())))
        end = static_cast<const char *>(eof);
    const qint64 lines = std::count(begin, end, '\n');
    return end > begin && end[-1] != '\n' ? lines + 1 : lines;
}

} // namespace

KeywordFile ReadKeywordFile(const QString &path)
{
    QFile file;
    errno = 0;
    const SystemFile::Opened opened =
        SystemFile::openForReading(file, path, SystemFile::Accept::RegularOnly, QIODevice::Unbuffered);
    if (opened.error != 0)
        throw ioError(homeErrorCode(opened.error, path));
    const auto tooBig = [&path](qint64 size) {
        return HarveloError(QStringLiteral("%1 有 %2 字节，超过了关键字列表文件 %3 字节的上限，未导入")
                                .arg(shownPath(path))
                                .arg(size)
                                .arg(MaxKeywordFileSize));
    };
    if (!opened.regular)
        throw HarveloError(QStringLiteral("%1 不是普通文件，不能作为关键字列表文件导入").arg(shownPath(path)));
    if (opened.size > MaxKeywordFileSize)
        throw tooBig(opened.size);

    // Read into a text of the file's size; a file grown since it was looked
    // at is added to in small pieces, and refused once past the bound rather
    // than cut.
    QByteArray text(qsizetype(opened.size), Qt::Uninitialized);
    qsizetype used = 0;
    const auto failed = [&path] { return ioError(homeErrorCode(errno != 0 ? errno : EIO, path)); };
    for (;;) {
        errno = 0;
        if (used < text.size()) {
            const qint64 got = file.read(text.data() + used, text.size() - used);
            if (got < 0)
                throw failed();
            if (got == 0)
                break;
            used += qsizetype(got);
            continue;
        }
        char piece[1 << 16];
        const qint64 got = file.read(piece, sizeof piece);
        if (got < 0)
            throw failed();
        if (got == 0)
            break;
        if (used + got > MaxKeywordFileSize)
            throw tooBig(used + got);
        text.append(piece, qsizetype(got));
        used += qsizetype(got);
    }
    text.resize(used);

    KeywordFile result;
    // Saved as UTF-8 (as Linux editors save), the keywords are searched in
    // GBK like any others; one GBK cannot hold would go out as "?" and waste
    // every page of its search, so the file is refused, naming its lines.
    GbkText gbk = ToGbkText(std::move(text));
    if (!gbk.unencodableLines.isEmpty())
        throw HarveloError(QStringLiteral("%1 第 %2 行有 GBK 编码无法表示的字符，未导入；请改写这些关键字后重新导入")
                               .arg(shownPath(path), LineNumbersText(gbk.unencodableLines)));
    text = std::move(gbk.text);
    result.fromUtf8 = gbk.fromUtf8;
    result.count = qint32(textReaderLineCount(text));

    // The list rule byte by byte rather than a search per line: a file of
    // nothing but line breaks has a line every byte. Counted first, so that
    // the starts are allocated once and at their size.
    char *const data = text.data();
    qsizetype textEnd = text.size();
    if (const void *nul = textEnd > 0 ? std::memchr(data, 0, size_t(textEnd)) : nullptr)
        textEnd = static_cast<const char *>(nul) - data;
    qsizetype lines = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < textEnd; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        ++lines;
        if (c == '\r' && i + 1 < textEnd && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < textEnd)
        ++lines;
    if (lines == 0)
        return result;

    std::vector<quint32> starts;
    starts.reserve(size_t(lines) + 1);
    start = 0;
    for (qsizetype i = 0; i < textEnd; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        // The break becomes NUL, both bytes of a CR LF: LineList ends a line there.
        starts.push_back(quint32(start));
        data[i] = '\0';
        if (c == '\r' && i + 1 < textEnd && data[i + 1] == '\n')
            data[++i] = '\0';
        start = i + 1;
    }
    if (start < textEnd)
        starts.push_back(quint32(start));
    starts.push_back(quint32(textEnd));
    result.lines = LineList(std::move(text), std::move(starts));
    return result;
}

void ReadTextLineBatches(const QString &path, qsizetype batchSize,
                         const std::function<void(const QList<QByteArray> &lines)> &onBatch)
{
    QFile file;
    if (!SystemFile::openForReading(file, path, SystemFile::Accept::AnyFile).ok())
        throw HarveloError(Ansi::ascii("Cannot open file %1").arg(shownPath(path)));
    const qint64 size = file.size();
    QByteArray copy;
    QByteArrayView text;
    // A regular file is mapped: its pages come straight from the system's
    // cache instead of being copied into fresh memory first.
    if (uchar *mapped = size > 0 ? file.map(0, size) : nullptr) {
        text = QByteArrayView(reinterpret_cast<const char *>(mapped), size);
    } else {
        file.close();
        copy = readWholeFile(path);
        text = copy;
    }

    QList<QByteArray> batch;
    batch.reserve(batchSize);
    forEachTextLine(text, [&](qsizetype from, qsizetype length) {
        batch.append(QByteArray::fromRawData(text.data() + from, length));
        if (batch.size() >= batchSize) {
            onBatch(batch);
            batch.clear(); // keeps its capacity
        }
    });
    if (!batch.isEmpty())
        onBatch(batch);
}

QByteArray ReadTextFile(const QString &path, const std::function<void(qint64 bytes)> &onPiece)
{
    return readWholeFile(path, onPiece, SystemFile::Accept::RegularOnly);
}

void CheckMergeSources(const QStringList &sources)
{
    for (const QString &source : sources)
        if (SystemFile::exists(source) && !SystemFile::isRegularOrMissing(source))
            throw notRegularForMerge(source);
}

void ReadTextPieces(const QString &path, qsizetype pieceSize,
                    const std::function<void(QByteArrayView piece)> &onPiece)
{
    QFile file;
    if (!SystemFile::openForReading(file, path, SystemFile::Accept::AnyFile, QIODevice::Unbuffered).ok())
        throw HarveloError(Ansi::ascii("Cannot open file %1").arg(shownPath(path)));
    // One buffer, refilled behind the unfinished last line of the piece
    // before: it stays in the processor's cache, where a mapping of the
    // whole file would bring every page in afresh.
    QByteArray buffer(std::max<qsizetype>(pieceSize, 16), Qt::Uninitialized);
    qsizetype kept = 0;
    for (;;) {
        if (kept == buffer.size())
            buffer.resize(buffer.size() * 2); // one line longer than the buffer
        const qint64 got = file.read(buffer.data() + kept, buffer.size() - kept);
        if (got < 0)
            throw HarveloError(Ansi::ascii("Stream read error"));
        const qsizetype filled = kept + qsizetype(got);
        const char *data = buffer.constData();
        if (const void *nul = got > 0 ? std::memchr(data + kept, 0, size_t(got)) : nullptr) {
            if (nul != data)
                onPiece(QByteArrayView(data, static_cast<const char *>(nul) - data));
            return;
        }
        if (got == 0) {
            if (filled > 0)
                onPiece(QByteArrayView(data, filled));
            return;
        }
        // Up to the last break; the rest waits for the bytes that finish it.
        qsizetype end = filled;
        while (end > kept && data[end - 1] != '\n' && data[end - 1] != '\r')
            --end;
        if (end == kept) { // no break in what came: the line goes on
            kept = filled;
            continue;
        }
        onPiece(QByteArrayView(data, end));
        kept = filled - end;
        std::memmove(buffer.data(), buffer.constData() + end, size_t(kept));
    }
}
