#pragma once
// A line's case-folded form and its hash: how the merge tells repeats apart
// from distinct lines, and (under the C locale) the sort key itself.
//
// The folded form is bytes: each character as the UTF-8 of its simple case
// folding, each undecodable byte as 0xFF and the byte. Two lines are repeats
// exactly when their folded forms are equal. With U+FFFD for each
// undecodable byte instead, the folded forms compare with memcmp as the C
// locale orders lines (code points, case folded). For ASCII it is the line
// in lower case. The one-character steps are inline here because the
// comparison of folded forms (FoldedCompare) walks them a byte at a time.
#include "base/AnsiText.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstddef>
#include <memory>

namespace Merging {

inline const uchar *ubytes(QByteArrayView v)
{
    return reinterpret_cast<const uchar *>(v.data());
}

inline char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

inline int appendUtf8(char16_t c, uchar *out)
{
    if (c < 0x80) {
        out[0] = uchar(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = uchar(0xC0 | (c >> 6));
        out[1] = uchar(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = uchar(0xE0 | (c >> 12));
    out[1] = uchar(0x80 | ((c >> 6) & 0x3F));
    out[2] = uchar(0x80 | (c & 0x3F));
    return 3;
}

// How a folded form shows an undecodable byte: as itself (the tiebreak
// order, which tells such bytes apart), or as U+FFFD (the order of the C
// locale's collation, which does not).
enum class Undecodable { AsByte, AsReplacement };

// The folded form of one character or run of undecodable bytes at p[i];
// returns its length in out (room for 6) and moves i past it.
inline int foldedPiece(const Ansi::CharTable &table, const uchar *p, qsizetype n, qsizetype &i, uchar *out,
                       Undecodable undecodable)
{
    char16_t ch;
    char16_t folded;
    const int length = table.charAt(p, n, i, ch, folded);
    if (ch != Ansi::CharTable::NoChar) {
        i += length;
        return appendUtf8(folded, out);
    }
    int used = 0;
    for (int k = 0; k < length; ++k) {
        if (undecodable == Undecodable::AsByte) {
            out[used++] = 0xFF;
            out[used++] = p[i + k];
        } else {
            used += appendUtf8(u'\xFFFD', out + used);
        }
    }
    i += length;
    return used;
}

// Room for folded forms, reused line after line and never cleared: only
// what was written is read.
class FoldBuffer
{
public:
    uchar *room(size_t size)
    {
        if (size > m_capacity) {
            m_capacity = std::max(size, m_capacity * 2);
            m_data = std::make_unique_for_overwrite<uchar[]>(m_capacity);
        }
        return m_data.get();
    }
    const uchar *data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    void setSize(size_t size) { m_size = size; }

private:
    std::unique_ptr<uchar[]> m_data;
    size_t m_capacity = 0;
    size_t m_size = 0;
};

// The folded form into out.
void foldedForm(QByteArrayView line, FoldBuffer &out, Undecodable undecodable = Undecodable::AsByte);

// The hash of a line's folded form, made in pieces for a line too long to
// fold whole into memory. Lines that are repeats have the same length, so
// both are hashed one way or both the other.
size_t foldedHash(QByteArrayView line, FoldBuffer &buffer);

} // namespace Merging
