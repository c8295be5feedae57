#pragma once
// The keyword list builder's rules: how a text box's text falls into lines,
// and the list made of every category word joined to every search marker.
// Text is GBK bytes with CR LF line breaks, as the boxes hold it.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The lines of a box: the pieces of its text between CR LF breaks. The piece
// after the last break counts only when it is not empty, so a final break
// adds no line and an empty box has none; an empty piece before a break is a
// line of its own (an empty word). A CR or LF on its own is line content.
QList<QByteArray> BoxLines(QByteArrayView text);

// The bytes the list of these words and markers takes, CR LF included.
qint64 KeywordListSize(const QList<QByteArray> &words, const QList<QByteArray> &markers);

// The biggest list the builder makes. The list is shown in a text box,
// which costs about 500 bytes and 5 microseconds a line besides the text: a
// million lines take half a gigabyte and seconds to show, and are more
// keywords than a run gets through in weeks. 64 MiB keeps a list of long
// lines showable too, and well inside what the import takes
// (MaxKeywordFileSize).
constexpr qint64 MaxBuiltKeywordLines = 1'000'000;
constexpr qint64 MaxBuiltKeywordListSize = qint64(64) << 20;

// Every word followed by one space and every marker, grouped by word (all
// markers of the first word, then of the second, ...), each line followed by
// CR LF. Nothing is trimmed. No words or no markers give an empty text. A
// list of more than MaxBuiltKeywordLines lines or MaxBuiltKeywordListSize
// bytes is not made: that raises
// "关键字列表将有 %d 行、%d 字节，超过了 %d 行或 %d 字节的上限，未创建".
QByteArray BuildKeywordList(const QList<QByteArray> &words, const QList<QByteArray> &markers);
