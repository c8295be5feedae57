#pragma once
// The data file merge: the lines of several files in one file, sorted by the
// user's collation and without repeats.
#include <QString>
#include <QStringList>

class UserCollation;

struct MergeResult
{
    qsizetype lineCount = 0; // lines written to the output
    // Empty when every source was read; otherwise the message of the source
    // that could not be read. The sources before it were merged.
    QString sourceFailure;
};

// Reads the sources one at a time in the given order, each under the list
// rule of ReadTextLines (CR LF, CR or LF end a line; a NUL ends that file's
// text), so a last line without a break never runs into the next file. A
// source that cannot be read ends the reading there; the sources before it
// are still merged and the failure is returned. Then writes the distinct
// lines in ascending order, each followed by CR LF: of lines the collation
// holds equal, the first met stays. Every source is read before the output is
// touched, and the output is written whole, so it may be one of the sources.
// Raises "Cannot create file %s" or "Stream write error" when the output
// cannot be written; the old output then stays as it was.
MergeResult MergeDataFiles(const QStringList &sources, const QString &output, const UserCollation &collation);
