#pragma once
// 保存 as an Excel workbook (.xlsx), for the spreadsheet work that follows
// a run: one row a number under a header row that stays in view and
// carries a filter, in the columns 号码 (text, so that no spreadsheet shows
// it as 1.38E+10), 省份, 城市, 运营商, 关键词, 页码, 网址 and 发现时间 (a
// date and time cell). Every text is a text cell, which a spreadsheet never
// reads as a formula. A list longer than a sheet's rows goes on in a second
// sheet under the same header.
#include "files/NumberRows.h"
#include "files/NumberSources.h"

#include <QString>

class NumberHome;

// The rows a sheet holds below its header.
constexpr qsizetype WorkbookSheetRows = 1048575;

// The workbook is written beside the target under a new name and renamed
// into place: the old file stays whole until the new one is. Without
// homes, 省份 and 城市 are left empty. Raises "Cannot create file %s" or
// FileWriteError.
// `sheetRows` is for the tests, which cannot afford a million rows.
void WriteResultWorkbook(const QString &path, const NumberRows &numbers, const NumberSources &sources,
                         NumberHome *homes = nullptr, qsizetype sheetRows = WorkbookSheetRows);
