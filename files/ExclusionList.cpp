/*
 * Loads number files into a set of numbers to be left out, reading in pieces cut at line breaks.
 * One reader does the work for both uses: it reports failure as text, which the loading path
 * raises as a HarveloError and the counting path hands back as data. Loading several files fills
 * one shared set, sealed only after the last.
 */
#include "files/ExclusionList.h"

#include "base/Error.h"
#include "base/SystemFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace {
constexpr qsizetype PieceSize = 1 << 20;

QString unreadableText(const QString &path, const QString &reason)
{
    return QStringLiteral("无法读取排除名单文件 %1：%2").arg(QDir::toNativeSeparators(path), reason);
}

QString systemReason(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有读取权限");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// The numbers of the file into `numbers`; false with `failure` set when it
// cannot be read.
bool readNumbers(const QString &path, ExcludedNumbers &numbers, qsizetype &found, QString &failure)
{
    QFile file;
    const SystemFile::Opened opened = SystemFile::openForReading(file, path, SystemFile::Accept::RegularOnly,
                                                                 QIODevice::Unbuffered);
    if (!opened.regular || !opened.ok()) {
        failure = unreadableText(path, opened.regular ? systemReason(opened.error) : QStringLiteral("不是普通文件"));
        return false;
    }
    // Its shortest line with a number is 11 digits and a break.
    numbers.reserve(qsizetype(opened.size / 12 + 1));
    // In pieces that end at a line break, so that a file of any size costs
    // one piece of memory beside its numbers.
    QByteArray buffer(PieceSize, Qt::Uninitialized);
    qsizetype kept = 0;
    found = 0;
    for (;;) {
        // With the buffer full, read() would be asked for 0 bytes and its 0 taken for the end of
        // the file.
        if (kept == buffer.size())
            buffer.resize(buffer.size() * 2); // a line longer than the piece
        const qint64 got = file.read(buffer.data() + kept, buffer.size() - kept);
        if (got < 0) {
            failure = unreadableText(path, file.errorString());
            return false;
        }
        const qsizetype filled = kept + qsizetype(got);
        if (got == 0) {
            found += numbers.addLines(QByteArrayView(buffer.constData(), filled));
            return true;
        }
        // Looks for the last break among the new bytes only: the kept ones hold none. With 5 kept,
        // 20 filled and a break at index 11, end becomes 12 and 8 bytes are carried over.
        qsizetype end = filled;
        while (end > kept && buffer[end - 1] != '\n' && buffer[end - 1] != '\r')
            --end;
        if (end == kept) {
            kept = filled;
            continue;
        }
        found += numbers.addLines(QByteArrayView(buffer.constData(), end));
        kept = filled - end;
        // The tail can be longer than the part before it and so overlap its new place, which
        // memcpy does not allow.
        std::memmove(buffer.data(), buffer.constData() + end, std::size_t(kept));
    }
}
} // namespace

qsizetype ReadExclusionFile(const QString &path, ExcludedNumbers &numbers)
{
    qsizetype found = 0;
    QString failure;
    if (!readNumbers(path, numbers, found, failure))
        throw HarveloError(failure);
    return found;
}

ExclusionFileCount CountExclusionFile(const QString &path)
{
    ExcludedNumbers numbers;
    ExclusionFileCount result;
    // The returned bool is dropped because failure tells the same. After a read error midway,
    // count still holds what the earlier pieces gave, so it is the whole file's only when failure
    // is empty.
    readNumbers(path, numbers, result.count, result.failure);
    return result;
}

ExclusionList ReadExclusionFiles(const QStringList &paths)
{
    ExclusionList list;
    for (const QString &path : paths)
        list.fileCounts.append(ReadExclusionFile(path, list.numbers));
    list.numbers.seal();
    return list;
}
