#pragma once
// Huge test lines made piece by piece: the bytes of a short unit repeated
// without end, so any stretch of the line can be made again to check it.
#include <QByteArray>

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
