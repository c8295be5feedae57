// 保存's spreadsheet files as a spreadsheet reads them: the workbook and
// the CSV opened by LibreOffice (headless) and their cells looked at one by
// one; and the workbook written whole or not at all.
#include "files/ResultCsv.h"
#include "files/ResultWorkbook.h"
#include "search/NumberHome.h"

#include "base/AnsiText.h"
#include "support/Files.h"
#include "support/RefusedRename.h"
#include "support/SpreadsheetReadBack.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using SpreadsheetReadBack::Book;
using SpreadsheetReadBack::Cell;

namespace {

QByteArray gbk(const QString &text)
{
    return Ansi::fromUnicode(text);
}

// Local time, as the spreadsheet shows it: the expected dates below are wall-clock times without a
// zone.
qint64 localTime(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch();
}

// Keywords and an address that spreadsheets take for formulas when written
// as they stand.
const QStringList FormulaKeywords = {
    QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"),
    QStringLiteral("=cmd|' /C calc'!A0"),
    QStringLiteral("=SUM(1,2)"),
    QStringLiteral("\t=1+1"),
    QStringLiteral("+1+1"),
    QStringLiteral("-1+1"),
    QStringLiteral("@SUM(1,2)"),
    QStringLiteral("\r=1+1"),
};
// It stands apart from the keywords because it goes into another column, which must be kept from
// turning into a formula as well.
const QByteArray FormulaAddress = "=1+2";

// Gives every keyword a source of its own covering one number, then adds one more whose address is
// the formula. With eight keywords that makes nine sources, in the order in which noCellIsAFormula
// reads the rows.
NumberSources formulaSources()
{
    NumberSources sources;
    for (const QString &keyword : FormulaKeywords)
        sources.append(1, NumberSource{gbk(keyword), 1, "http://h/?pn=0", localTime(2027, 1, 4, 10, 0, 0)});
    sources.append(1, NumberSource{"k", 2, FormulaAddress, localTime(2027, 1, 4, 10, 0, 1)});
    return sources;
}

QList<QByteArray> formulaNumbers()
{
    QList<QByteArray> numbers;
    // The <= is meant: one number for each keyword and one more for the formula address. Ten
    // digits and the index make 11-digit numbers, from 13800000000 to 13800000008.
    for (int i = 0; i <= FormulaKeywords.size(); ++i)
        numbers.append("1380000000" + QByteArray::number(i));
    return numbers;
}

// The tests reach cells by their place in this list: keyword 4, page 5, address 6, time 7.
const QStringList Header = {QStringLiteral("号码"), QStringLiteral("省份"), QStringLiteral("城市"), QStringLiteral("运营商"),
                            QStringLiteral("关键词"), QStringLiteral("页码"), QStringLiteral("网址"), QStringLiteral("发现时间")};

// A part of the workbook as written (LibreOffice, headless, has no view
// whose frozen rows it could give back), read with the system's python.
QByteArray workbookPart(const QString &path, const QString &part)
{
    QProcess python;
    // The path and the part's name go in as arguments and are not pasted into the script, so
    // quotes or Chinese characters in them need no escaping.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
                  path, part});
    // A timeout, a failed start or an error in the script gives an empty array, which then fails
    // the caller's search for its text.
    return python.waitForFinished(30000) && python.exitCode() == 0 ? python.readAllStandardOutput() : QByteArray();
}

// Takes the text a cell shows, not its stored value, so that a whole row can be compared with one
// list.
QStringList texts(const QList<Cell> &row)
{
    QStringList shown;
    for (const Cell &cell : row)
        shown.append(cell.text);
    return shown;
}

} // namespace

// initTestCase writes the shared files and reads them back once, since starting LibreOffice is
// slow. The reading tests then look up their book and skip when there is none. The last two tests
// write files of their own and need no spreadsheet program.
class TestResultWorkbook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void numbersAreTextAndEveryColumnReadsBack();
    void foundTimesAreDates();
    void headerStaysInViewWithAFilter();
    void emptyListIsTheHeaderAlone();
    void aListLongerThanASheetGoesOnInTheNext();
    void noCellIsAFormula_data();
    void noCellIsAFormula();
    void aFullDiskLeavesTheOldFile();
    void aRefusedRenameLeavesTheOldFile();

private:
    // Holds the written files and whatever reading them back leaves behind. The folder is deleted
    // together with the test object.
    QTemporaryDir m_dir;
    // Why the files could not be read back. While it is empty, the reading tests run; otherwise it
    // is the reason they give for skipping.
    QString m_readFailure;
    // Keyed by the full path, not by the bare file name; book() adds the folder before looking up.
    QHash<QString, Book> m_books;
    NumberHome m_homes;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Returns null when reading failed or the file is not among the books. The pointer leads into
    // m_books, so it stays good only while the hash is unchanged, which holds once initTestCase is
    // done.
    const Book *book(const QString &name)
    {
        // A failure of either read hides every book, even those that were loaded before it.
        if (!m_readFailure.isEmpty())
            return nullptr;
        const auto found = m_books.constFind(path(name));
        return found == m_books.cend() ? nullptr : &*found;
    }
};

void TestResultWorkbook::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Without the library the writers get a null pointer in place of the homes.
    NumberHome *homes = NumberHome::available() ? &m_homes : nullptr;
    NumberSources sources;
    // Covers the first two numbers. The next entry leaves the third without a source, and k2
    // belongs to the fourth.
    sources.append(2, NumberSource{gbk(QStringLiteral("手机 报价 \"北京\"")), 3, "http://www.baidu.com/s?wd=x&pn=20",
                                   localTime(2027, 1, 2, 23, 59, 58)});
    sources.append(1, {});
    sources.append(1, NumberSource{"k2", 12, "http://h/?pn=110", localTime(2027, 1, 3, 0, 0, 1)});
    // The second number begins with a zero, which would be lost if the cell were numeric.
    const QList<QByteArray> numbers{"13912345678", "01012345678", "19212345678", "17012345678"};
    WriteResultWorkbook(path(QStringLiteral("results.xlsx")), NumberRows::fromList(numbers), sources, homes);
    WriteResultWorkbook(path(QStringLiteral("empty.xlsx")), NumberRows(), NumberSources(), homes);
    WriteResultWorkbook(path(QStringLiteral("formulas.xlsx")), NumberRows::fromList(formulaNumbers()), formulaSources(),
                        homes);
    WriteResultCsv(path(QStringLiteral("formulas-csv.csv")), formulaNumbers(), formulaSources(), homes);
    // Sheets of two rows stand in for sheets of a million.
    WriteResultWorkbook(path(QStringLiteral("sheets.xlsx")), NumberRows::fromList(numbers + QList<QByteArray>{"13800000009"}),
                        sources, homes, 2);

    // Two starts of LibreOffice in all: the CSV needs its encoding said.
    const QStringList workbooks = {path(QStringLiteral("results.xlsx")), path(QStringLiteral("empty.xlsx")),
                                   path(QStringLiteral("formulas.xlsx")), path(QStringLiteral("sheets.xlsx"))};
    // A failed read does not fail the test case: it returns here, and the tests that need a book
    // skip with the reason kept in m_readFailure.
    if (!SpreadsheetReadBack::read(workbooks, QString(), m_dir.path(), m_books, m_readFailure))
        return;
    // 67: the encoding number LibreOffice reads GBK with.
    SpreadsheetReadBack::read({path(QStringLiteral("formulas-csv.csv"))}, QStringLiteral("CSV:44,34,67,1"),
                              m_dir.path(), m_books, m_readFailure);
}

void TestResultWorkbook::numbersAreTextAndEveryColumnReadsBack()
{
    const Book *read = book(QStringLiteral("results.xlsx"));
    if (!read)
        QSKIP(qPrintable(m_readFailure));
    QCOMPARE(read->sheets.size(), 1);
    const auto &rows = read->sheets[0].rows;
    // The header and four numbers.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(texts(rows[0]), Header);
    // Starts at 1 to pass over the header row.
    for (int row = 1; row < rows.size(); ++row) {
        QCOMPARE(rows[row][0].type, QStringLiteral("string")); // never 1.39E+10
        QVERIFY(!rows[row][0].formula);
    }
    // Province and city are expected empty when the library is not built in. The carrier expected
    // below is the same in both cases.
    const QString home = NumberHome::available() ? QStringLiteral("江苏省") : QString();
    const QString city = NumberHome::available() ? QStringLiteral("常州市") : QString();
    // The first seven columns as shown; the eighth, the time, is left to foundTimesAreDates.
    // Quotes inside the keyword come back single, as no CSV quoting is involved.
    QCOMPARE(texts(rows[1]).mid(0, 7), (QStringList{QStringLiteral("13912345678"), home, city, QStringLiteral("中国移动"),
                                                    QStringLiteral("手机 报价 \"北京\""), QStringLiteral("3"),
                                                    QStringLiteral("http://www.baidu.com/s?wd=x&pn=20")}));
    // The page is a real number, unlike the phone number, so a spreadsheet can sort and compare it
    // as one.
    QCOMPARE(rows[1][5].type, QStringLiteral("float"));
    // A leading zero is kept: the number is text.
    QCOMPARE(rows[2][0].text, QStringLiteral("01012345678"));
    QCOMPARE(rows[2][3].text, QStringLiteral("号段未分配"));
    // A number without a source has its own columns only.
    QCOMPARE(rows[3].size(), 4);
    QCOMPARE(rows[3][3].text, QStringLiteral("中国广电"));
    QCOMPARE(rows[4][3].text, QStringLiteral("虚拟运营商"));
    // The run of the first source was two numbers long and the third had none, so k2 lands on the
    // fourth row.
    QCOMPARE(rows[4][4].text, QStringLiteral("k2"));
}

void TestResultWorkbook::foundTimesAreDates()
{
    const Book *read = book(QStringLiteral("results.xlsx"));
    if (!read)
        QSKIP(qPrintable(m_readFailure));
    const auto &rows = read->sheets[0].rows;
    QCOMPARE(rows[1][7].type, QStringLiteral("date"));
    // The value is the stored moment and the text is what the cell's format makes of it; both are
    // checked, since either could be wrong alone.
    QCOMPARE(rows[1][7].value, QStringLiteral("2027-01-02T23:59:58"));
    QCOMPARE(rows[1][7].text, QStringLiteral("2027-01-02 23:59:58"));
    // Spreadsheets keep a time as a fraction of a day. One second past midnight would show a
    // rounding slip or a date off by one.
    QCOMPARE(rows[4][7].value, QStringLiteral("2027-01-03T00:00:01"));
}

void TestResultWorkbook::headerStaysInViewWithAFilter()
{
    const Book *read = book(QStringLiteral("results.xlsx"));
    if (!read)
        QSKIP(qPrintable(m_readFailure));
    // The filter must run from A1 to H5: H is the eighth column, and 5 is the header plus four
    // numbers. Two spellings of the range are accepted, with the sheet's name repeated before the
    // end cell or left out.
    QVERIFY(read->filterButtons);
    // Over the header and every row, all eight columns.
    QVERIFY2(read->filterRange.endsWith(QStringLiteral(".A1:") + read->sheets[0].name + QStringLiteral(".H5"))
                 || read->filterRange.endsWith(QStringLiteral("A1:.H5")),
             qPrintable(read->filterRange));
    // The header row frozen: the sheet's pane splits below it.
    const QByteArray sheet = workbookPart(path(QStringLiteral("results.xlsx")), QStringLiteral("xl/worksheets/sheet1.xml"));
    // Looks for the exact element in the sheet's XML, so a change in how the library orders the
    // attributes would fail here too. The start of the sheet is printed to show what was there.
    QVERIFY2(sheet.contains("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"),
             sheet.left(600).constData());
    // Columns as wide as their texts: the address column fits its address.
    QVERIFY(sheet.contains("<col min=\"7\" max=\"7\" width=\"35."));
}

void TestResultWorkbook::emptyListIsTheHeaderAlone()
{
    const Book *read = book(QStringLiteral("empty.xlsx"));
    if (!read)
        QSKIP(qPrintable(m_readFailure));
    // An empty list still makes one sheet, with the header and the filter buttons, and not a
    // workbook without content.
    QCOMPARE(read->sheets.size(), 1);
    QCOMPARE(read->sheets[0].rows.size(), 1);
    QCOMPARE(texts(read->sheets[0].rows[0]), Header);
    QVERIFY(read->filterButtons);
}

// Uses the file written with two numbers a sheet. Sources must run on across the sheets: the
// fourth number is the second one on sheet two, and its keyword is still k2.
void TestResultWorkbook::aListLongerThanASheetGoesOnInTheNext()
{
    const Book *read = book(QStringLiteral("sheets.xlsx"));
    if (!read)
        QSKIP(qPrintable(m_readFailure));
    // The limit counts numbers and not the header: five numbers at two a sheet give 2, 2 and 1.
    QCOMPARE(read->sheets.size(), 3);
    QStringList names;
    QStringList numbers;
    for (const auto &sheet : read->sheets) {
        names.append(sheet.name);
        // The header is repeated at the top of each sheet.
        QCOMPARE(texts(sheet.rows[0]), Header);
        for (int row = 1; row < sheet.rows.size(); ++row)
            numbers.append(sheet.rows[row][0].text);
    }
    // The first sheet has the bare name, and the count starts with 2 on the second.
    QCOMPARE(names, (QStringList{QStringLiteral("号码"), QStringLiteral("号码2"), QStringLiteral("号码3")}));
    // Every number once, in the order found, across the sheets.
    QCOMPARE(numbers, (QStringList{QStringLiteral("13912345678"), QStringLiteral("01012345678"),
                                   QStringLiteral("19212345678"), QStringLiteral("17012345678"),
                                   QStringLiteral("13800000009")}));
    // The last row's source is still its own.
    QCOMPARE(read->sheets[1].rows[2][4].text, QStringLiteral("k2"));
}

void TestResultWorkbook::noCellIsAFormula_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("keywordColumn");
    QTest::addColumn<bool>("marked"); // a "'" before a text that would be a formula
    // The workbook can say that a cell is text, so the keyword stands there unchanged. A CSV has
    // no cell types, so there the apostrophe does that work and is part of the text read back.
    QTest::newRow("workbook") << QStringLiteral("formulas.xlsx") << 4 << false;
    QTest::newRow("csv") << QStringLiteral("formulas-csv.csv") << 4 << true;
}

void TestResultWorkbook::noCellIsAFormula()
{
    QFETCH(QString, file);
    QFETCH(int, keywordColumn);
    QFETCH(bool, marked);
    const Book *read = book(file);
    if (!read)
        QSKIP(qPrintable(m_readFailure));
    const auto &rows = read->sheets[0].rows;
    // Eight keywords, the header and the row with the formula address: 10 rows.
    QCOMPARE(rows.size(), FormulaKeywords.size() + 2);
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < rows[row].size(); ++column)
            QVERIFY2(!rows[row][column].formula, qPrintable(QStringLiteral("row %1 column %2: %3")
                                                                .arg(row + 1)
                                                                .arg(column + 1)
                                                                .arg(rows[row][column].text)));
    const QString mark = marked ? QStringLiteral("'") : QString();
    for (int i = 0; i < FormulaKeywords.size(); ++i) {
        // Row 0 is the header, so keyword i stands in row i + 1.
        const Cell &cell = rows[i + 1][keywordColumn];
        QCOMPARE(cell.type, QStringLiteral("string"));
        // The keyword itself, whole; LibreOffice shows a lone CR as a line break.
        QString expected = mark + FormulaKeywords[i];
        // The same replacement is made on the cell's text below, so the comparison holds whether
        // the CR came back as CR or as LF.
        expected.replace(u'\r', u'\n');
        QCOMPARE(QString(cell.text).replace(u'\r', u'\n'), expected);
        // The number beside it is never touched.
        QCOMPARE(rows[i + 1][0].value.isEmpty() ? rows[i + 1][0].text : rows[i + 1][0].value,
                 QString::fromLatin1(formulaNumbers()[i]));
    }
    // The last row is the one whose address is the formula. The address stands two columns after
    // the keyword, with the page between them.
    const Cell &address = rows.last()[keywordColumn + 2];
    QCOMPARE(address.type, QStringLiteral("string"));
    QCOMPARE(address.text, mark + QString::fromLatin1(FormulaAddress));
}

// Writing must fail midway with a message naming the file, and the workbook saved earlier must
// still be there, byte for byte.
void TestResultWorkbook::aFullDiskLeavesTheOldFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("结果.xlsx"));
    const QByteArray old = "the workbook saved before";
    QVERIFY(writeBytes(target, old));
    QList<QByteArray> numbers;
    // The numbers all differ and stay 11 digits long, the last being 13958372081. 20000 of them
    // make a workbook far larger than the 4096 bytes allowed below.
    for (int i = 0; i < 20000; ++i)
        numbers.append(QByteArray::number(13800000000LL + i * 7919));
    NumberSources sources;
    sources.append(qint32(numbers.size()), NumberSource{"k", 1, "http://h/?pn=0", localTime(2027, 1, 4, 9, 0, 0)});
    // A file size limit stands in for the full disk.
    rlimit saved{};
    // The old limit is kept so that it can be put back; it applies to the whole test process.
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error the writer can report, so this must come before the limit is lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays as it was, so an ordinary user may raise
    // the soft one again.
    small.rlim_cur = 4096;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    // The failure is caught and kept as text, so control comes back here and the limit can be
    // lifted.
    const QString message = failureOf([&] { WriteResultWorkbook(target, NumberRows::fromList(numbers), sources); });
    // Limit and handler are restored before the checks, because a failed QCOMPARE leaves the
    // function at once and later tests would run under the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // The message must give the cause, the size limit, and not just say that writing failed.
    QCOMPARE(message, QStringLiteral("无法写入 %1：文件超出了大小限制").arg(QDir::toNativeSeparators(target)));
    QCOMPARE(fileBytes(target), old);
    // Nothing left beside it: neither the new file nor the library's own.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("结果.xlsx")});
}

void TestResultWorkbook::aRefusedRenameLeavesTheOldFile()
{
#ifdef HARVELO_CAN_REFUSE_RENAME
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.xlsx"));
    QVERIFY(writeBytes(target, "old"));
    QString message;
    {
        // The object lives for this block only, so it is gone before the checks below look at the
        // folder.
        RenameRefusal refusal;
        message = failureOf([&] { WriteResultWorkbook(target, NumberRows::fromList({"13800000001"}), NumberSources()); });
    }
    // A refused rename is reported in the same words as a CSV file that cannot be created.
    QCOMPARE(message, QStringLiteral("Cannot create file ") + target);
    QCOMPARE(fileBytes(target), QByteArray("old"));
    // Hidden files are listed too, so a leftover temporary file would show up beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.xlsx")});
#else
    QSKIP("needs the C library's rename() to be replaceable");
#endif
}

QTEST_GUILESS_MAIN(TestResultWorkbook)
#include "tst_resultworkbook.moc"
