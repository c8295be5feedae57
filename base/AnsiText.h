#pragma once
// The program's text is GBK (CP936) bytes. These are the only conversions
// between those bytes and Qt's UTF-16 text. GB18030 is never used: its
// four-byte sequences contain ASCII digits, which the number scan would read
// as parts of numbers.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace Ansi {
// UTF-16 to GBK; every character GBK cannot hold becomes one "?", except
// those Unicode marks default-ignorable (zero-width spaces and joiners,
// direction marks, variation selectors, U+FEFF), which the converter drops.
// Half a surrogate pair is no character and becomes "?" too.
QByteArray fromUnicode(QStringView text);
// GBK to UTF-16; bytes that are no character become U+FFFD, a lead byte
// at the very end included.
QString toUnicode(QByteArrayView bytes);
// GBK to UTF-16 for many short texts in a row: one converter for all of
// them, each text converted on its own.
class Decoder
{
public:
    Decoder();
    QString operator()(QByteArrayView bytes);

private:
    QStringDecoder m_decoder;
};
// The characters of GBK bytes one at a time, for code that must keep every
// byte: a byte that starts no character GBK knows is handed on as it is
// instead of becoming U+FFFD, so lines that differ there stay different. A
// lead byte and a byte of 0x80 or more after it that together are no known
// character are two such bytes; a lead byte before an ASCII byte is one, and
// the ASCII byte is a character of its own (as ICU's converter reads them).
class CharTable
{
public:
    // What an undecodable byte gets in place of a character.
    static constexpr char16_t NoChar = 0xFFFF;

    static const CharTable &instance();

    // The character at p[i] of the n bytes at p: returns its byte count and
    // puts the character and its simple case folding in ch and folded, or
    // NoChar in both for undecodable bytes (one, or the two of an unknown
    // pair).
    int charAt(const uchar *p, qsizetype n, qsizetype i, char16_t &ch, char16_t &folded) const
    {
        const uchar b = p[i];
        if (b < 0x80) {
            ch = char16_t(b);
            folded = m_singleFolded[b];
            return 1;
        }
        if (i + 1 < n && isLead(b) && isTrail(p[i + 1])) {
            const int index = pairIndex(b, p[i + 1]);
            if (m_pair[index] != NoChar || p[i + 1] >= 0x80) {
                ch = m_pair[index];
                folded = m_pairFolded[index];
                return 2;
            }
        }
        ch = m_single[b];
        folded = m_singleFolded[b];
        return 1;
    }

    // Calls onChar(ch, folded, length) for each character or run of
    // undecodable bytes that charAt finds, in order.
    template<typename OnChar>
    void forEachChar(QByteArrayView bytes, OnChar &&onChar) const
    {
        const auto *p = reinterpret_cast<const uchar *>(bytes.data());
        const qsizetype n = bytes.size();
        for (qsizetype i = 0; i < n;) {
            char16_t ch;
            char16_t folded;
            const int length = charAt(p, n, i, ch, folded);
            onChar(ch, folded, length);
            i += length;
        }
    }

private:
    CharTable();
    static bool isLead(uchar b) { return b >= 0x81 && b <= 0xFE; }
    static bool isTrail(uchar b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
    static int pairIndex(uchar lead, uchar trail) { return (lead - 0x81) * 191 + (trail - 0x40); }

    char16_t m_single[256];
    char16_t m_singleFolded[256];
    char16_t m_pair[126 * 191];
    char16_t m_pairFolded[126 * 191];
};

// A plain ASCII literal as text, for code built with QT_NO_CAST_FROM_ASCII.
inline QString ascii(const char *s) { return QString::fromLatin1(s); }
}
