// The comparison of folded forms, piece by piece: ASCII on both sides first,
// byte by byte, then one folded character at a time from each side.
#include "files/merge/FoldedCompare.h"

namespace Merging {

namespace {

// A line's folded form, handed out a byte at a time.
struct FoldedBytes
{
    const uchar *p;
    qsizetype n;
    qsizetype i; // the next byte of the line to fold
    uchar piece[6] = {};
    int length = 0;
    int at = 0;

    // False at the end of the line.
    bool next(const Ansi::CharTable &table, Undecodable undecodable, uchar &out)
    {
        while (at == length) {
            if (i == n)
                return false;
            length = foldedPiece(table, p, n, i, piece, undecodable);
            at = 0;
        }
        out = piece[at++];
        return true;
    }
};

} // namespace

int compareFolded(QByteArrayView a, QByteArrayView b, Undecodable undecodable)
{
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    const uchar *pa = ubytes(a);
    const uchar *pb = ubytes(b);
    qsizetype i = 0;
    // Common case first: ASCII on both sides, byte by byte.
    while (i < na && i < nb && ((pa[i] | pb[i]) & 0x80) == 0) {
        const char ca = asciiLower(char(pa[i]));
        const char cb = asciiLower(char(pb[i]));
        if (ca != cb)
            return uchar(ca) < uchar(cb) ? -1 : 1;
        ++i;
    }
    const Ansi::CharTable &table = Ansi::CharTable::instance();
    FoldedBytes sideA{pa, na, i};
    FoldedBytes sideB{pb, nb, i};
    for (;;) {
        uchar ca = 0;
        uchar cb = 0;
        const bool endA = !sideA.next(table, undecodable, ca);
        const bool endB = !sideB.next(table, undecodable, cb);
        if (endA || endB)
            return endA && endB ? 0 : endA ? -1 : 1;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

} // namespace Merging
