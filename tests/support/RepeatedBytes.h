#pragma once
// Huge test lines made piece by piece: the bytes of a short unit repeated
// without end, so any stretch of the line can be made again to check it,
// and no test holds the whole line in memory.
#include <QByteArray>
#include <QIODevice>

#include <algorithm>

// `length` bytes of the endless repetition of `unit`, from byte `from` on.
inline QByteArray repeatedBytes(const QByteArray &unit, qint64 from, qint64 length)
{
    QByteArray out;
    out.reserve(qsizetype(length));
    qint64 at = from % unit.size();
    while (out.size() < length) {
        const qint64 take = std::min<qint64>(unit.size() - at, length - out.size());
        out.append(unit.constData() + at, qsizetype(take));
        at = 0;
    }
    return out;
}

constexpr qint64 RepeatedBytesPiece = qint64(16) << 20;

// Writes the first `length` bytes of the repetition; false when a write
// falls short.
inline bool writeRepeatedBytes(QIODevice &out, const QByteArray &unit, qint64 length)
{
    for (qint64 at = 0; at < length; at += RepeatedBytesPiece) {
        const QByteArray part = repeatedBytes(unit, at, std::min(RepeatedBytesPiece, length - at));
        if (out.write(part) != part.size())
            return false;
    }
    return true;
}

// Reads `length` bytes and compares them with the repetition: the offset of
// the first piece that differs, or -1 when all are the same.
inline qint64 firstDifferingPiece(QIODevice &in, const QByteArray &unit, qint64 length)
{
    for (qint64 at = 0; at < length; at += RepeatedBytesPiece) {
        const qint64 size = std::min(RepeatedBytesPiece, length - at);
        if (in.read(size) != repeatedBytes(unit, at, size))
            return at;
    }
    return -1;
}
