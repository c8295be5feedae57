#include "files/ResultCsv.h"

#include "base/AnsiText.h"
#include "files/TextLines.h"
#include "search/NumberCarrier.h"
#include "search/NumberHome.h"
#include "search/ProvinceTally.h"

#include <optional>

namespace {

// What spreadsheets (Excel, LibreOffice, WPS) start a formula with, or let
// one follow after (a TAB or CR they skip).
bool opensFormula(QByteArrayView field)
{
    if (field.isEmpty())
        return false;
    switch (field.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

} // namespace

QByteArray CsvField(QByteArrayView field)
{
    qsizetype quotes = 0;
    bool special = false;
    for (const char c : field) {
        if (c == '"')
            ++quotes;
        special = special || c == ',' || c == '"' || c == '\r' || c == '\n';
    }
    const bool formula = opensFormula(field);
    if (!special && !formula)
        return field.toByteArray();
    QByteArray quoted;
    quoted.reserve(field.size() + quotes + 3);
    quoted.append('"');
    if (formula)
        quoted.append('\'');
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
    return Ansi::fromUnicode(withHomes ? u"号码,省份,城市,运营商,关键词,页码,网址,发现时间"
                                       : u"号码,关键词,页码,网址,发现时间");
}

QByteArray ResultCsvSourceFields(const NumberSource &source)
{
    if (!source.isKnown())
        return QByteArrayLiteral(",,,,");
    return ',' + CsvField(source.keyword) + ',' + QByteArray::number(source.page) + ',' + CsvField(source.address) + ','
           + FoundTimeText(source.foundAt);
}

HomeParts SplitHome(QByteArrayView home)
{
    if (home.isEmpty() || home == NumberHome::unassigned())
        return {};
    const QByteArray province = HomeProvince(home);
    if (province == CountryOnlyProvince())
        return {};
    if (home.size() > province.size() && home.startsWith(province))
        return {province, home.sliced(province.size()).toByteArray()};
    // A municipality is its own city; a province named alone has no city.
    static const QByteArray city = Ansi::fromUnicode(u"市");
    return {province, province.endsWith(city) ? province : QByteArray()};
}

const HomeParts &ResultHomes::of(QByteArrayView number)
{
    static const HomeParts none;
    const int id = m_homes.homeId(number);
    if (id < 0)
        return none;
    if (std::size_t(id) >= m_parts.size()) {
        m_parts.resize(std::size_t(id) + 1);
        m_split.resize(std::size_t(id) + 1);
    }
    if (!m_split[std::size_t(id)]) {
        m_parts[std::size_t(id)] = SplitHome(m_homes.description(id));
        m_split[std::size_t(id)] = true;
    }
    return m_parts[std::size_t(id)];
}

void WriteResultCsv(const QString &path, const NumberRows &numbers, const NumberSources &sources,
                    NumberHome *homes)
{
    TextLineWriter writer(path);
    writer.write(ResultCsvHeader(homes != nullptr));
    std::optional<ResultHomes> parts;
    if (homes)
        parts.emplace(*homes);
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
        const QByteArrayView number = numbers.at(i);
        row.resize(0);
        row.append(CsvField(number));
        if (parts) {
            const HomeParts &home = parts->of(number);
            row.append(',').append(CsvField(home.province)).append(',').append(CsvField(home.city)).append(',');
            row.append(NumberCarrier::nameBytes(NumberCarrier::carrierOf(number)));
        }
        row.append(fields);
        writer.write(row);
    }
    writer.commit();
}

void WriteResultCsv(const QString &path, const QList<QByteArray> &numbers, const NumberSources &sources,
                    NumberHome *homes)
{
    WriteResultCsv(path, NumberRows::fromList(numbers), sources, homes);
}
