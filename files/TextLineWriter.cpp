// The writing half of TextLines.h. The saved results, the built keyword
// list and the merge's output are written here, so that each is written
// whole (a new file beside the target, renamed into place) or, where the
// folder takes no new file, over the target in place; and so that a short
// write is always reported, never committed.
#include "files/TextLines.h"

#include "base/AnsiText.h"
#include "base/Error.h"
#include "base/SystemFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <memory>

namespace {

constexpr qsizetype WriteBlockSize = qsizetype(1) << 20;

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The reason of a write that failed; errno as the failed call left it, or
// what the file's own error says where a later call may have changed it.
int lastWriteError(const QFileDevice &file)
{
    if (errno != 0)
        return errno;
    return file.error() == QFileDevice::ResourceError ? ENOSPC : EIO;
}

FileWriteError writeError(const QFileDevice &file, const QString &path)
{
    return FileWriteError(path, lastWriteError(file));
}

// A new file beside the target, renamed into place by commitWhole. Where the
// folder takes no new file but the target exists and may be written, the
// target itself, emptied: the user's file can still be saved, at the cost of
// a cut file should the writing fail midway. Returns the open file; inPlace
// tells which kind it is.
std::unique_ptr<QFileDevice> openWhole(const QString &path, bool &inPlace)
{
    inPlace = false;
    RefuseIrregularOutput(path);
    if (SystemFile::hasForeignBytes(path)) {
        // A name QSaveFile would write under another name.
        auto whole = std::make_unique<SystemFile::ByteNamedSaveFile>(path);
        if (whole->openNew())
            return whole;
        throw HarveloError(Ansi::ascii("Cannot create file %1").arg(shownPath(path)));
    }
    // Unbuffered: a buffered QSaveFile commits even when its last flush fell
    // short (a full disk), leaving a cut file in place of the old one. Every
    // short write is caught by the writer instead and the old file stays.
    auto whole = std::make_unique<QSaveFile>(path);
    inPlace = false;
    if (whole->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return whole;
    const QFileInfo target(path);
    if (target.isFile()) {
        auto direct = std::make_unique<QFile>(path);
        if (direct->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            inPlace = true;
            return direct;
        }
    }
    throw HarveloError(Ansi::ascii("Cannot create file %1").arg(shownPath(path)));
}

void commitWhole(QFileDevice &file, const QString &path)
{
    errno = 0;
    if (auto *whole = dynamic_cast<SystemFile::ByteNamedSaveFile *>(&file)) {
        if (!whole->commit())
            throw writeError(file, path);
        return;
    }
    if (auto *whole = qobject_cast<QSaveFile *>(&file)) {
        if (!whole->commit()) {
            // The text is complete but could not be put in place of the old file.
            if (whole->error() == QFileDevice::RenameError)
                throw HarveloError(Ansi::ascii("Cannot create file %1").arg(shownPath(path)));
            throw writeError(file, path);
        }
        return;
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw writeError(file, path);
}

} // namespace

void RefuseIrregularOutput(const QString &path)
{
    if (SystemFile::exists(path) && !SystemFile::isRegularOrMissing(path))
        throw HarveloError(QStringLiteral("%1 不是普通文件，不能写入").arg(shownPath(path)));
}

TextLineWriter::TextLineWriter(const QString &path) : m_path(path), m_file(openWhole(path, m_inPlace))
{
    // The block grows with the text up to its limit, and keeps its size
    // from then on: saving a few numbers should not take a megabyte.
}

TextLineWriter::~TextLineWriter()
{
    // Not committed: the temporary file goes, the old file stays.
    if (auto *whole = qobject_cast<QSaveFile *>(m_file.get()); whole && whole->isOpen())
        whole->cancelWriting();
}

void TextLineWriter::flush()
{
    errno = 0;
    if (m_file->write(m_block) != m_block.size())
        throw writeError(*m_file, m_path);
    m_block.resize(0);
}

void TextLineWriter::write(QByteArrayView line)
{
    if (m_block.size() + line.size() + 2 > WriteBlockSize && !m_block.isEmpty())
        flush();
    if (line.size() + 2 > WriteBlockSize) {
        errno = 0;
        if (m_file->write(line.data(), line.size()) != line.size())
            throw writeError(*m_file, m_path);
    } else {
        m_block.append(line);
    }
    m_block.append("\r\n", 2);
}

void TextLineWriter::commit()
{
    flush();
    commitWhole(*m_file, m_path);
}

void WriteTextLines(const QString &path, const QList<QByteArray> &lines)
{
    TextLineWriter writer(path);
    for (const QByteArray &line : lines)
        writer.write(line);
    writer.commit();
}

void WriteTextFile(const QString &path, QByteArrayView text)
{
    bool inPlace = false;
    const std::unique_ptr<QFileDevice> file = openWhole(path, inPlace);
    errno = 0;
    if (!text.isEmpty() && file->write(text.data(), text.size()) != text.size()) {
        const FileWriteError failure = writeError(*file, path);
        if (auto *whole = qobject_cast<QSaveFile *>(file.get()))
            whole->cancelWriting();
        throw failure;
    }
    commitWhole(*file, path);
}

QString writeFailureReason(int systemError)
{
    switch (systemError) {
    case ENOSPC: return QStringLiteral("磁盘空间不足");
    case EDQUOT: return QStringLiteral("超出了磁盘配额");
    case EFBIG: return QStringLiteral("文件超出了大小限制");
    case EROFS: return QStringLiteral("磁盘是只读的");
    case EACCES:
    case EPERM: return QStringLiteral("没有写入权限");
    case EIO: return QStringLiteral("磁盘读写出错");
    default: return QStringLiteral("系统错误 %1").arg(systemError);
    }
}

FileWriteError::FileWriteError(const QString &path, int systemError)
    : HarveloError(QStringLiteral("无法写入 %1：%2").arg(shownPath(path), writeFailureReason(systemError))),
      m_path(path),
      m_systemError(systemError)
{
}
