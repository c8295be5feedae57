#pragma once
// 保存 as CSV: one row a number with where it was found, for a spreadsheet.
// GBK like every file of the program (what a spreadsheet on a Chinese
// desktop reads by default), fields quoted as RFC 4180 has them, rows ended
// by CR LF, under a header row of Chinese captions.
#include "files/NumberSources.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class NumberHome;

// The field as it stands, or, when it holds a comma, a double quote, CR or
// LF, in double quotes with each quote inside doubled. GBK's second bytes
// are never one of those four, so the bytes can be looked at one by one.
QByteArray CsvField(QByteArrayView field);

// "号码,关键词,页码,网址,发现时间" in GBK; with the homes,
// "号码,归属地,关键词,页码,网址,发现时间".
QByteArray ResultCsvHeader(bool withHomes = false);

// What follows the number in its row: ",keyword,page,address,time"; the
// four fields empty for a number whose source is not known.
QByteArray ResultCsvSourceFields(const NumberSource &source);

// The header and one row a number (numbers[i] found at sources.at(i)),
// with each number's home beside it where homes is given, written whole
// like every file of the program. Raises what WriteTextLines raises.
void WriteResultCsv(const QString &path, const QList<QByteArray> &numbers, const NumberSources &sources,
                    NumberHome *homes = nullptr);
