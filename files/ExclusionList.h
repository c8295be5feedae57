#pragma once
// The exclusion list's files: number files (the program's own text or CSV
// files, or any file of one number a line) whose numbers a run never lists.
// Read whole when a run starts; a file that cannot be read stops the start,
// named, since a run that quietly listed the numbers of a missing
// "拒绝联系.txt" would have people called who asked not to be.
#include "search/ExcludedNumbers.h"

#include <QList>
#include <QString>
#include <QStringList>

// Reads the numbers of the file at `path` into `numbers` (not sealed) and
// returns how many lines gave one. Only a regular file (or a link to one) is
// read: a FIFO would hold the start. Raises
// "无法读取排除名单文件 %s：%s" with the file's name and the reason.
qsizetype ReadExclusionFile(const QString &path, ExcludedNumbers &numbers);

// What the list's dialog shows for a file: the numbers it holds, or why it
// cannot be read (the same message ReadExclusionFile raises).
struct ExclusionFileCount
{
    qsizetype count = 0;
    QString failure; // empty when the file was read
};
ExclusionFileCount CountExclusionFile(const QString &path);

struct ExclusionList
{
    ExcludedNumbers numbers;     // sealed
    QList<qsizetype> fileCounts; // the numbers each file gave, in the files' order
};
// Every file in order, sealed; raises what ReadExclusionFile raises for the
// first file that cannot be read.
ExclusionList ReadExclusionFiles(const QStringList &paths);
