#include "files/ResultCsv.h"

#include "base/AnsiText.h"
#include "files/TextLines.h"
#include "search/NumberHome.h"

QByteArray CsvField(QByteArrayView field)
{
    qsizetype quotes = 0;
    bool special = false;
    for (const char c : field) {
        if (c == '"')
            ++quotes;
        special = special || c == ',' || c == '"' || c == '\r' || c == '\n';
    }
    if (!special)
        return field.toByteArray();
    QByteArray quoted;
    quoted.reserve(field.size() + quotes + 2);
    quoted.append('"');
    for (const char c : field) {
        quoted.append(c);
        if (c == '"')
            quoted.append('"');
    }
    quoted.append('"');
    return quoted;
}

QByteArray ResultCsvHeader(bool withHomes)
{
    return Ansi::fromUnicode(withHomes ? u"号码,归属地,关键词,页码,网址,发现时间" : u"号码,关键词,页码,网址,发现时间");
}

QByteArray ResultCsvSourceFields(const NumberSource &source)
{
    if (!source.isKnown())
        return QByteArrayLiteral(",,,,");
    return ',' + CsvField(source.keyword) + ',' + QByteArray::number(source.page) + ',' + CsvField(source.address) + ','
           + FoundTimeText(source.foundAt);
}

void WriteResultCsv(const QString &path, const QList<QByteArray> &numbers, const NumberSources &sources,
                    NumberHome *homes)
{
    TextLineWriter writer(path);
    writer.write(ResultCsvHeader(homes != nullptr));
    // A page's rows share their source: its fields are made once a page.
    QByteArray row;
    qint32 run = -1;
    qint32 runEnd = 0;
    QByteArray fields = ResultCsvSourceFields({});
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const qint32 r = qint32(i);
        if (r >= runEnd) {
            if (r < sources.rowCount()) {
                run = sources.runOf(r);
                runEnd = sources.runEndRow(run);
                fields = ResultCsvSourceFields(sources.runSource(run));
            } else {
                runEnd = qint32(numbers.size());
                fields = ResultCsvSourceFields({});
            }
        }
        row.resize(0);
        row.append(CsvField(numbers[i]));
        if (homes)
            row.append(',').append(CsvField(homes->describe(numbers[i])));
        row.append(fields);
        writer.write(row);
    }
    writer.commit();
}
