#pragma once
// 保存 as CSV: one row a number with where it was found, for a spreadsheet.
// GBK like every file of the program (what a spreadsheet on a Chinese
// desktop reads by default), fields quoted as RFC 4180 has them, rows ended
// by CR LF, under a header row of Chinese captions.
#include "files/NumberRows.h"
#include "files/NumberSources.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <vector>

class NumberHome;

// The field as it stands, or, when it holds a comma, a double quote, CR or
// LF, in double quotes with each quote inside doubled. GBK's second bytes
// are never one of those four, so the bytes can be looked at one by one.
// A field a spreadsheet would take for a formula (one beginning with "=",
// "+", "-", "@", TAB or CR) is written quoted with a "'" in front, which
// spreadsheets read as "this is text": a keyword or an address from outside
// never runs as a formula on the user's desktop.
QByteArray CsvField(QByteArrayView field);

// "号码,关键词,页码,网址,发现时间" in GBK; with the homes,
// "号码,省份,城市,运营商,关键词,页码,网址,发现时间".
QByteArray ResultCsvHeader(bool withHomes = false);

// What follows the number in its row: ",keyword,page,address,time"; the
// four fields empty for a number whose source is not known.
QByteArray ResultCsvSourceFields(const NumberSource &source);

// A home (NumberHome::describe) as the spreadsheet columns 省份 and 城市:
// "江苏省常州市" is "江苏省" and "常州市"; a municipality such as
// "北京市" is "北京市" for both; a home known only as the country, or a
// segment not allocated, has both empty. GBK.
struct HomeParts
{
    QByteArray province;
    QByteArray city;
    bool operator==(const HomeParts &) const = default;
};
HomeParts SplitHome(QByteArrayView home);

// The province and city of each number, split once for each home the
// numbers have, not once a row.
class ResultHomes
{
public:
    explicit ResultHomes(NumberHome &homes) : m_homes(homes) {}
    const HomeParts &of(QByteArrayView number);

private:
    NumberHome &m_homes;
    std::vector<HomeParts> m_parts; // by home id
    std::vector<bool> m_split;
};

// The header and one row a number (numbers[i] found at sources.at(i)),
// with each number's province, city and carrier beside it where homes is
// given, written whole like every file of the program. Raises what
// WriteTextLines raises.
void WriteResultCsv(const QString &path, const NumberRows &numbers, const NumberSources &sources,
                    NumberHome *homes = nullptr);
void WriteResultCsv(const QString &path, const QList<QByteArray> &numbers, const NumberSources &sources,
                    NumberHome *homes = nullptr);
