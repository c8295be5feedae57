#include "files/ResultWorkbook.h"

#include "base/AnsiText.h"
#include "base/Error.h"
#include "base/SystemFile.h"
#include "files/ResultCsv.h"
#include "files/TextLines.h"
#include "search/NumberCarrier.h"
#include "search/NumberHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace {

enum Column { NumberCol, ProvinceCol, CityCol, CarrierCol, KeywordCol, PageCol, AddressCol, FoundCol, ColumnCount };

constexpr std::array<const char16_t *, ColumnCount> Captions = {u"号码", u"省份", u"城市", u"运营商",
                                                                  u"关键词", u"页码", u"网址", u"发现时间"};

// A cell holds at most this many characters.
constexpr qsizetype MaxCellText = 32767;

// The text as the workbook's XML may hold it: UTF-8, without the control
// characters XML 1.0 has no place for (a keyword read from a file may carry
// one), at most a cell's length.
QByteArray cellText(QByteArrayView gbk)
{
    QString text = Ansi::toUnicode(gbk);
    for (QChar &c : text)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            c = QChar(0xFFFD);
    if (text.size() > MaxCellText)
        text.truncate(MaxCellText);
    return text.toUtf8();
}

// A column's width in characters, CJK characters counting two, as a
// spreadsheet measures them.
double textWidth(QByteArrayView gbk)
{
    double width = 0;
    for (const QChar c : Ansi::toUnicode(gbk))
        width += c.unicode() < 0x2E80 ? 1.0 : 2.0;
    return width;
}

class Workbook
{
public:
    Workbook(const QString &path, const QString &temporary, qsizetype rows) : m_path(path)
    {
        const QByteArray file = SystemFile::nameToBytes(temporary);
        m_folder = SystemFile::nameToBytes(QFileInfo(temporary).absolutePath());
        lxw_workbook_options options{};
        // A row at a time to the disk: a million rows would otherwise hold
        // some hundreds of bytes a cell in memory.
        options.constant_memory = LXW_TRUE;
        // Beside the target, not in a shared folder: the library's
        // temporary files are the list itself.
        options.tmpdir = m_folder.data();
        options.use_zip64 = rows > 500000 ? LXW_TRUE : LXW_FALSE;
        m_book = workbook_new_opt(file.constData(), &options);
        if (!m_book)
            throw HarveloError(Ansi::ascii("Cannot create file %1").arg(QDir::toNativeSeparators(path)));
        m_header = workbook_add_format(m_book);
        format_set_bold(m_header);
        m_text = workbook_add_format(m_book);
        format_set_num_format(m_text, "@");
        m_time = workbook_add_format(m_book);
        format_set_num_format(m_time, "yyyy-mm-dd hh:mm:ss");
    }
    ~Workbook()
    {
        // Only after a failure: dropped without writing anything more.
        if (m_book)
            lxw_workbook_free(m_book);
    }

    void startSheet(int index, qsizetype rows, double keywordWidth, double addressWidth)
    {
        const QByteArray name = index == 0 ? QStringLiteral("号码").toUtf8()
                                           : QStringLiteral("号码%1").arg(index + 1).toUtf8();
        m_sheet = workbook_add_worksheet(m_book, name.constData());
        if (!m_sheet)
            fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        // Set before the first row: in the row-at-a-time mode the sheet's
        // head is written with it.
        const std::array<double, ColumnCount> widths = {13, 10, 14, 11, keywordWidth, 6, addressWidth, 20};
        for (int c = 0; c < ColumnCount; ++c)
            check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), widths[std::size_t(c)],
                                       c == NumberCol ? m_text : nullptr));
        worksheet_freeze_panes(m_sheet, 1, 0);
        // Printed, the rows go across one page, landscape, the header on every page.
        worksheet_set_landscape(m_sheet);
        worksheet_fit_to_pages(m_sheet, 1, 0);
        check(worksheet_repeat_rows(m_sheet, 0, 0));
        check(worksheet_autofilter(m_sheet, 0, 0, lxw_row_t(rows), ColumnCount - 1));
        for (int c = 0; c < ColumnCount; ++c)
            check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), QString::fromUtf16(Captions[std::size_t(c)]).toUtf8().constData(),
                                         m_header));
        m_row = 0;
    }

    void text(int column, QByteArrayView gbk, lxw_format *format = nullptr)
    {
        if (gbk.isEmpty())
            return;
        check(worksheet_write_string(m_sheet, m_row, lxw_col_t(column), cellText(gbk).constData(), format));
    }
    void utf8(int column, const QByteArray &text, lxw_format *format = nullptr)
    {
        if (text.isEmpty())
            return;
        check(worksheet_write_string(m_sheet, m_row, lxw_col_t(column), text.constData(), format));
    }
    void number(int column, double value)
    {
        check(worksheet_write_number(m_sheet, m_row, lxw_col_t(column), value, nullptr));
    }
    // The local time of a source, made once a page (the system's time zone
    // is looked up each time).
    static lxw_datetime localTime(qint64 foundAt)
    {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(foundAt).toLocalTime();
        return {local.date().year(), local.date().month(), local.date().day(),
                local.time().hour(), local.time().minute(), double(local.time().second())};
    }
    void time(int column, lxw_datetime at)
    {
        check(worksheet_write_datetime(m_sheet, m_row, lxw_col_t(column), &at, m_time));
    }
    void nextRow() { ++m_row; }
    lxw_format *textFormat() const { return m_text; }

    void close()
    {
        errno = 0;
        const lxw_error error = workbook_close(std::exchange(m_book, nullptr));
        if (error != LXW_NO_ERROR)
            fail(error);
    }

private:
    void check(lxw_error error)
    {
        if (error != LXW_NO_ERROR)
            fail(error);
    }
    [[noreturn]] void fail(lxw_error error)
    {
        const int system = errno;
        if (error == LXW_ERROR_CREATING_XLSX_FILE && system != ENOSPC && system != EFBIG && system != EDQUOT)
            throw HarveloError(Ansi::ascii("Cannot create file %1").arg(QDir::toNativeSeparators(m_path)));
        throw FileWriteError(m_path, system != 0 ? system : EIO);
    }

    QString m_path;
    QByteArray m_folder;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_header = nullptr;
    lxw_format *m_text = nullptr;
    lxw_format *m_time = nullptr;
    lxw_row_t m_row = 0;
};

} // namespace

void WriteResultWorkbook(const QString &path, const NumberRows &numbers, const NumberSources &sources,
                         NumberHome *homes, qsizetype sheetRows)
{
    const QString shown = QDir::toNativeSeparators(path);
    RefuseIrregularOutput(path);
    // The new file beside the old, made by this program alone (created, not
    // opened if it exists), then filled by the library under its name.
    QTemporaryFile temporary(path + QStringLiteral(".XXXXXX"));
    if (SystemFile::hasForeignBytes(path) || !temporary.open())
        throw HarveloError(Ansi::ascii("Cannot create file %1").arg(shown));
    const QString temporaryPath = temporary.fileName();
    temporary.close();
    // Readable by others as a saved list always was; a file saved over
    // keeps what its owner allowed.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (QFileInfo(path).isFile())
        permissions = QFileInfo(path).permissions();
    QFile::setPermissions(temporaryPath, permissions);

    // The columns of outside text as wide as their longest text, within reason.
    double keywordWidth = 8;
    double addressWidth = 10;
    for (qint32 run = 0; run < sources.runCount(); ++run) {
        const NumberSource source = sources.runSource(run);
        keywordWidth = std::max(keywordWidth, textWidth(source.keyword) + 2);
        addressWidth = std::max(addressWidth, double(source.address.size()) + 2);
    }
    keywordWidth = std::min(keywordWidth, 50.0);
    addressWidth = std::min(addressWidth, 80.0);

    {
        Workbook book(path, temporaryPath, numbers.size());
        std::array<QByteArray, NumberCarrier::CarrierCount> carriers;
        for (int c = 0; c < NumberCarrier::CarrierCount; ++c)
            carriers[std::size_t(c)] = NumberCarrier::name(NumberCarrier::Carrier(c)).toUtf8();

        // Each home's and each page's texts made once, not once a row.
        std::vector<std::array<QByteArray, 2>> homeTexts;
        std::vector<bool> homeMade;
        qint32 run = -1;
        qint32 runEnd = 0;
        NumberSource source;
        QByteArray keyword;
        QByteArray address;
        lxw_datetime foundAt{};
        const qsizetype total = numbers.size();
        qsizetype row = 0;
        int sheet = 0;
        do {
            const qsizetype rowsHere = std::min(total - row, std::clamp<qsizetype>(sheetRows, 1, WorkbookSheetRows));
            book.startSheet(sheet++, rowsHere, keywordWidth, addressWidth);
            for (const qsizetype end = row + rowsHere; row < end; ++row) {
                const qint32 r = qint32(row);
                if (r >= runEnd) {
                    if (r < sources.rowCount()) {
                        run = sources.runOf(r);
                        runEnd = sources.runEndRow(run);
                        source = sources.runSource(run);
                    } else {
                        runEnd = qint32(total);
                        source = {};
                    }
                    keyword = cellText(source.keyword);
                    address = cellText(source.address);
                    if (source.foundAt != 0)
                        foundAt = Workbook::localTime(source.foundAt);
                }
                const QByteArrayView number = numbers.at(row);
                book.nextRow();
                book.text(NumberCol, number, book.textFormat());
                if (homes) {
                    const int id = homes->homeId(number);
                    if (id >= 0) {
                        if (std::size_t(id) >= homeTexts.size()) {
                            homeTexts.resize(std::size_t(id) + 1);
                            homeMade.resize(std::size_t(id) + 1);
                        }
                        if (!homeMade[std::size_t(id)]) {
                            const HomeParts split = SplitHome(homes->description(id));
                            homeTexts[std::size_t(id)] = {cellText(split.province), cellText(split.city)};
                            homeMade[std::size_t(id)] = true;
                        }
                        book.utf8(ProvinceCol, homeTexts[std::size_t(id)][0]);
                        book.utf8(CityCol, homeTexts[std::size_t(id)][1]);
                    }
                }
                book.utf8(CarrierCol, carriers[std::size_t(NumberCarrier::carrierOf(number))]);
                if (source.isKnown()) {
                    book.utf8(KeywordCol, keyword);
                    book.number(PageCol, source.page);
                    book.utf8(AddressCol, address);
                    if (source.foundAt != 0)
                        book.time(FoundCol, foundAt);
                }
            }
        } while (row < total);
        book.close();
    }

    // On the disk before it takes the old file's place.
    QFile written(temporaryPath);
    if (!written.open(QIODevice::ReadWrite) || !SystemFile::syncData(written))
        throw FileWriteError(path, errno != 0 ? errno : EIO);
    written.close();
    if (std::rename(SystemFile::nameToBytes(temporaryPath).constData(), SystemFile::nameToBytes(path).constData()) != 0)
        throw HarveloError(Ansi::ascii("Cannot create file %1").arg(shown));
    temporary.setAutoRemove(false);
}
