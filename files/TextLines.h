#pragma once
// The two line readers of text files and the line writer. Failures raise
// HarveloError with the texts users know from the original program.
#include <QByteArray>
#include <QList>
#include <QString>

// Lines under the text-reader rule: a line ends at LF (a CR before it belongs
// to the break); the text ends at end of file or the first 0x1A. Raises
// "File not found", "Invalid filename", "Too many open files",
// "File access denied" or "I/O error %d".
qint32 CountFileLines(const QString &path);

// Lines under the list rule: CR LF, CR or LF end a line; the text ends at the
// first NUL. Raises "Cannot open file %s".
QList<QByteArray> ReadTextLines(const QString &path);

// Each line followed by CR LF, nothing else; written whole (temporary file,
// then rename). Raises "Cannot create file %s" or "Stream write error".
void WriteTextLines(const QString &path, const QList<QByteArray> &lines);
