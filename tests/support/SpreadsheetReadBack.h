#pragma once
// Files opened by a real spreadsheet: LibreOffice, headless, converts them
// to flat OpenDocument (one XML file each), and the cells are read from
// that as the spreadsheet understood them: text or number or date, and
// whether a cell is a formula. One LibreOffice start converts every file
// given, since a start costs a second or more.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>

namespace SpreadsheetReadBack {

struct Cell
{
    QString type;  // office:value-type: "string", "float", "date", ... ; empty for an empty cell
    QString value; // office:value, office:date-value or the shown text for strings
    QString text;  // the text the cell shows
    bool formula = false;
};

struct Sheet
{
    QString name;
    QList<QList<Cell>> rows; // empty rows after the last used one left out
};

struct Book
{
    QList<Sheet> sheets;
    bool filterButtons = false; // a database range with the filter's buttons
    QString filterRange;        // its target range address
    int frozenRows = -1;        // of the first sheet; -1 when nothing is frozen
};

inline QString office()
{
    for (const QString &name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// The shown text of a table:table-cell the reader stands at, its end read.
inline QString cellText(QXmlStreamReader &xml)
{
    QString text;
    int paragraphs = 0;
    int inParagraph = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"table-cell")
            break;
        if (xml.isEndElement() && xml.name() == u"p")
            --inParagraph;
        if (xml.isStartElement()) {
            if (xml.name() == u"p") {
                ++inParagraph;
                if (paragraphs++ > 0)
                    text += u'\n';
            } else if (xml.name() == u"s")
                text += QString(qMax(1, xml.attributes().value(QStringLiteral("text:c")).toInt()), u' ');
            else if (xml.name() == u"tab")
                text += u'\t';
            else if (xml.name() == u"line-break")
                text += u'\n';
        } else if (xml.isCharacters() && inParagraph > 0) {
            text += xml.text();
        }
    }
    return text;
}

inline Book parse(const QString &fods)
{
    QFile file(fods);
    Book book;
    if (!file.open(QIODevice::ReadOnly))
        return book;
    QXmlStreamReader xml(&file);
    bool inTables = false;
    int tableEntries = 0;
    int splitMode = 0;
    int splitPosition = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            if (xml.isEndElement() && xml.name() == u"config-item-map-named")
                inTables = false;
            continue;
        }
        const auto a = xml.attributes();
        if (xml.name() == u"config-item-map-named" && a.value(QStringLiteral("config:name")) == u"Tables") {
            inTables = true;
        } else if (inTables && xml.name() == u"config-item-map-entry") {
            ++tableEntries;
        } else if (inTables && tableEntries == 1 && xml.name() == u"config-item") {
            const auto name = a.value(QStringLiteral("config:name"));
            if (name == u"VerticalSplitMode")
                splitMode = xml.readElementText().toInt();
            else if (name == u"VerticalSplitPosition")
                splitPosition = xml.readElementText().toInt();
        } else if (xml.name() == u"table" && xml.namespaceUri().contains(u"table")) {
            book.sheets.append(Sheet{a.value(QStringLiteral("table:name")).toString(), {}});
        } else if (xml.name() == u"table-row" && !book.sheets.isEmpty()) {
            const int repeated = qMax(1, a.value(QStringLiteral("table:number-rows-repeated")).toInt());
            QList<Cell> row;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"table-row")
                    break;
                if (!xml.isStartElement() || (xml.name() != u"table-cell" && xml.name() != u"covered-table-cell"))
                    continue;
                const auto c = xml.attributes();
                Cell cell;
                cell.type = c.value(QStringLiteral("office:value-type")).toString();
                cell.formula = c.hasAttribute(QStringLiteral("table:formula"));
                cell.value = c.hasAttribute(QStringLiteral("office:date-value")) ? c.value(QStringLiteral("office:date-value")).toString()
                                                                   : c.value(QStringLiteral("office:value")).toString();
                const int columns = qMax(1, c.value(QStringLiteral("table:number-columns-repeated")).toInt());
                cell.text = cellText(xml);
                if (cell.type == u"string" && cell.value.isEmpty())
                    cell.value = c.hasAttribute(QStringLiteral("office:string-value")) ? c.value(QStringLiteral("office:string-value")).toString()
                                                                        : cell.text;
                for (int i = 0; i < qMin(columns, 64); ++i)
                    row.append(cell);
            }
            while (!row.isEmpty() && row.last().type.isEmpty())
                row.removeLast();
            if (!row.isEmpty())
                for (int i = 0; i < qMin(repeated, 1 << 20); ++i)
                    book.sheets.last().rows.append(row);
        } else if (xml.name() == u"database-range") {
            book.filterButtons = book.filterButtons || a.value(QStringLiteral("table:display-filter-buttons")) == u"true";
            book.filterRange = a.value(QStringLiteral("table:target-range-address")).toString();
        }
    }
    if (splitMode == 2)
        book.frozenRows = splitPosition;
    return book;
}

// Each file as LibreOffice reads it, by its path; `filter` is LibreOffice's
// import filter with its options ("CSV:44,34,67,1"), or empty to let it
// choose. Returns false with the reason in `error`.
inline bool read(const QStringList &files, const QString &filter, const QString &workFolder,
                 QHash<QString, Book> &books, QString &error)
{
    const QString program = office();
    if (program.isEmpty()) {
        error = QStringLiteral("LibreOffice is not installed (scripts/setup.sh installs libreoffice-calc-nogui)");
        return false;
    }
    const QString out = QDir(workFolder).filePath(QStringLiteral("converted"));
    QStringList arguments{QStringLiteral("-env:UserInstallation=")
                              + QUrl::fromLocalFile(QDir(workFolder).filePath(QStringLiteral("profile"))).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (!filter.isEmpty())
        arguments << QStringLiteral("--infilter=") + filter;
    arguments << QStringLiteral("--convert-to") << QStringLiteral("fods") << QStringLiteral("--outdir") << out;
    arguments << files;
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start(program, arguments);
    if (!office.waitForFinished(120000) || office.exitCode() != 0) {
        error = QStringLiteral("LibreOffice failed: ") + QString::fromLocal8Bit(office.readAll());
        return false;
    }
    for (const QString &file : files) {
        const QString converted = QDir(out).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".fods"));
        if (!QFileInfo::exists(converted)) {
            error = QStringLiteral("LibreOffice did not convert ") + file + QStringLiteral(": ")
                    + QString::fromLocal8Bit(office.readAll());
            return false;
        }
        books.insert(file, parse(converted));
    }
    return true;
}

} // namespace SpreadsheetReadBack
