// The folded form of a whole line, and its hash: ASCII is lowered eight bytes
// at a time, since most of what gets merged is ASCII; other characters go
// through the GBK table one at a time.
#include "files/merge/FoldedText.h"

#include "files/merge/LongLines.h"

#include <QHashFunctions>

#include <cstring>

namespace Merging {

namespace {

// Eight ASCII bytes in lower case at once.
quint64 lowerWord(quint64 w)
{
    const quint64 high = 0x8080808080808080ull;
    const quint64 aboveZ = w + 0x2525252525252525ull; // high bit set for bytes above 'Z'
    const quint64 fromA = w + 0x3f3f3f3f3f3f3f3full;  // high bit set for bytes from 'A' on
    const quint64 upper = (fromA & ~aboveZ) & high;
    return w | (upper >> 2);
}

} // namespace

void foldedForm(QByteArrayView line, FoldBuffer &out, Undecodable undecodable)
{
    uchar *const start = out.room(size_t(line.size()) * 3 + 8);
    uchar *o = start;
    const qsizetype n = line.size();
    const uchar *p = ubytes(line);
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            break;
        w = lowerWord(w);
        std::memcpy(o, &w, 8);
        o += 8;
    }
    const Ansi::CharTable &table = Ansi::CharTable::instance();
    while (i < n) {
        if (p[i] < 0x80) {
            *o++ = uchar(asciiLower(char(p[i])));
            ++i;
        } else {
            o += foldedPiece(table, p, n, i, o, undecodable);
        }
    }
    out.setSize(size_t(o - start));
}

size_t foldedHash(QByteArrayView line, FoldBuffer &buffer)
{
    constexpr size_t Seed = 0x9e3779b9u;
    if (line.size() <= LongLine) {
        foldedForm(line, buffer);
        return qHashBits(buffer.data(), buffer.size(), Seed);
    }
    constexpr qsizetype Piece = qsizetype(1) << 16;
    uchar *const start = buffer.room(size_t(Piece) * 3 + 8);
    const Ansi::CharTable &table = Ansi::CharTable::instance();
    const uchar *p = ubytes(line);
    const qsizetype n = line.size();
    size_t hash = Seed;
    qsizetype i = 0;
    while (i < n) {
        uchar *o = start;
        const qsizetype end = std::min(n, i + Piece);
        while (i < end) {
            if (p[i] < 0x80) {
                *o++ = uchar(asciiLower(char(p[i])));
                ++i;
            } else {
                o += foldedPiece(table, p, n, i, o, Undecodable::AsByte);
            }
        }
        hash = qHashBits(start, size_t(o - start), hash);
    }
    return hash;
}

} // namespace Merging
