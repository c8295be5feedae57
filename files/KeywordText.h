#pragma once
// Text files as Linux editors save them: UTF-8, often with no byte-order
// mark. The program's text is GBK, so such a file is turned into GBK as it
// is read; a GBK file is read as it is.
//
// Which of the two a file is written in is decided for the whole file:
// - a UTF-8 byte-order mark (EF BB BF) at its start: UTF-8;
// - otherwise UTF-8 only when all of these hold: every byte of the file is
//   valid UTF-8; it holds text beyond ASCII; every character beyond ASCII
//   it reads as is one Chinese text is written with (the CJK ideographs
//   U+4E00..U+9FFF, CJK and full-width punctuation, general punctuation and
//   the middle dot) or lies past the BMP (an emoji: four bytes that GBK
//   text never runs to); and it is not plainly GBK, which it is when read as
//   GBK every character beyond ASCII is one of the 3755 common hanzi (the
//   first level of GB2312) while read as UTF-8 not all are.
// GBK text of a few hanzi among ASCII is often valid UTF-8 by chance, but
// then it reads as Latin, Greek or Cyrillic letters, symbols or rare
// ideographs, and stays GBK; a file of ASCII alone is the same either way.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

bool IsUtf8Text(QByteArrayView bytes);

struct GbkText
{
    QByteArray text;           // the file's text in GBK (the bytes themselves when the file is GBK)
    bool fromUtf8 = false;     // read as UTF-8 and turned into GBK
    // Lines (counted from 1, CR LF, CR or LF ending a line) holding a
    // character GBK cannot hold; their text has "?" in its place.
    QList<qsizetype> unencodableLines;
};

// The file's text in GBK, by the rule above; a byte-order mark is dropped.
GbkText ToGbkText(QByteArray bytes);

// "2、5、9" for a message; past the first ten, " 等 N 行" is added.
QString LineNumbersText(const QList<qsizetype> &lines);
