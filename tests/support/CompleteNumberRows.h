#pragma once
// Lines as pages and files write mobile numbers, and lines that hold none,
// with the numbers the complete recognition lists in them: one `line` (GBK
// bytes, as the program reads a page or a file) and `numbers` (the listed
// 11 digits in order, separated by spaces) per row. Shared by the core's
// tests and harvelo-cli's, so that both see the same cases.
#include "base/AnsiText.h"
#include "search/PageText.h"

#include <QByteArray>
#include <QString>
#include <QTest>

namespace CompleteNumberRows {

// A page's text as the program turns it into GBK (a no-break space becomes a space).
inline QByteArray gbk(const QString &text)
{
    return pageTextToAnsi(text);
}

inline void addColumns()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("numbers");
}

inline void addRows()
{
    const auto row = [](const char *name, const QByteArray &line, const char *numbers) {
        QTest::newRow(name) << line << QByteArray(numbers);
    };
    const auto text = [](const char16_t *utf16) { return gbk(QString::fromUtf16(utf16)); };

    // Written plainly.
    row("plain", text(u"电话13812345678"), "13812345678");
    row("plain alone", "13812345678", "13812345678");
    row("19x, 电信", text(u"客服19912345678，19012345678，19312345678"), "19912345678 19012345678 19312345678");
    row("19x, 移动 联通 广电", "19512345678 19712345678 19812345678 19612345678 19212345678",
        "19512345678 19712345678 19812345678 19612345678 19212345678");
    row("every range of the scan", "13012345678 14512345678 15012345678 16612345678 17712345678 18912345678",
        "13012345678 14512345678 15012345678 16612345678 17712345678 18912345678");
    row("1740 satellite range", "17400012345 17405999999", "17400012345 17405999999");
    row("three in a row, the middle one too", "13912345601 18600000003 15800000002",
        "13912345601 18600000003 15800000002");
    row("four with one prefix", "13800000001,13800000002;13800000003/13800000004",
        "13800000001 13800000002 13800000003 13800000004");
    row("far from the first", "13800000001" + QByteArray(300, 'x') + "15900000002" + QByteArray(1000, ' ')
                                  + "18600000003",
        "13800000001 15900000002 18600000003");
    row("between Chinese text", text(u"联系人王经理（13812345678）地址北京"), "13812345678");
    row("after a plain number of its own", "2024 13812345678", "13812345678");
    row("repeats listed as they stand", "13812345678 13812345678", "13812345678 13812345678");

    // In groups.
    row("3-4-4 hyphens", "138-1234-5678", "13812345678");
    row("3-4-4 spaces", text(u"手机 138 1234 5678 微信同号"), "13812345678");
    row("3-4-4 dots", "138.1234.5678", "13812345678");
    row("3-8", "138-12345678", "13812345678");
    row("4-3-4", "1381 234 5678", "13812345678");
    row("7-4", "1381234-5678", "13812345678");
    row("full-width hyphens", text(u"138－1234－5678"), "13812345678");
    row("ideographic spaces", text(u"138\u30001234\u30005678"), "13812345678");
    row("no-break spaces", text(u"138\u00a01234\u00a05678"), "13812345678");
    row("separators mixed", "138-1234 5678", "13812345678");
    row("groups in a row", "138 1234 5678 139 1234 5678", "13812345678 13912345678");

    // With the country code.
    row("+86 and spaces", "+86 138 1234 5678", "13812345678");
    row("+86 joined", "+8613812345678", "13812345678");
    row("+86-", "+86-13812345678", "13812345678");
    row("86 and a space", "86 13812345678", "13812345678");
    row("86 joined", "8613812345678", "13812345678");
    row("0086-", "0086-13812345678", "13812345678");
    row("0086 joined", "008613812345678", "13812345678");
    row("+86 against the first group", "+86138-1234-5678 +861381234 5678", "13812345678 13812345678");
    row("(+86)", "(+86)13812345678", "13812345678");
    row("(+86) and groups", "(+86) 138-1234-5678", "13812345678");
    row("full-width parentheses", text(u"（86）13812345678"), "13812345678");
    row("full-width parentheses and a space", text(u"（+86） 199 1234 5678"), "19912345678");

    // Full-width digits.
    row("full-width", text(u"１３８１２３４５６７８"), "13812345678");
    row("full-width in groups", text(u"１３８－１２３４－５６７８"), "13812345678");
    row("full-width and ASCII mixed", text(u"电话：138１２３４5678。"), "13812345678");
    row("full-width code", text(u"＋８６ １９９ １２３４ ５６７８"), "19912345678");

    // Never a number.
    row("unassigned range", "15412345678 19412345678 16012345678", "");
    row("data-only ranges", "14012345678 14112345678 14412345678 14612345678 14812345678", "");
    row("outside 1740[0-5]", "17406012345", "");
    row("landline", text(u"座机0755-12345678，010-87654321"), "");
    row("landline in parentheses", "(0755)12345678", "");
    row("service number", "400-123-4567 4001234567 400 1234 567", "");
    row("masked", "138****5678 138xxxx5678", "");
    row("12 digits", "138123456789", "");
    row("10 digits", "1381234567", "");
    row("order number", text(u"订单号20231381234567890"), "");
    row("ID number", "110101199003071234 11010119900307123X", "");
    row("bank card", "6222021381234567890", "");
    row("bank card in groups", "6222 0213 8123 4567 890", "");
    row("QQ number", text(u"QQ：138123456789"), "");
    row("full-width run on into ASCII", text(u"１３８１２３４５６７８9"), "");
    row("ASCII run on into full-width", text(u"9１３８１２３４５６７８"), "");
    row("a digit after the last group", "138-1234-56789", "");
    row("3-3-5", "138-123-45678", "");
    row("5-6", "13812-345678", "");
    row("2-4-5", "13 8123 45678", "");
    row("double separators", "138--1234--5678 138  1234  5678", "");
    row("spaced separators", "138 - 1234 - 5678", "");
    row("code before an unassigned range", "+86 154 1234 5678", "");
    row("code before 12 digits", "+86 138123456789", "");
    row("code run on into digits", "1238613812345678", "");
    // A byte that only looks like the start of a full-width digit: the
    // second half of 埃 (B0 A3) and a lone B1 read as "１" out of step.
    row("full-width out of step", QByteArray("\xB0\xA3\xB1" "3812345678"), "");
    row("full-width digit after a character ending in A3", QByteArray("\xB0\xA3\xA3\xB1" "3812345678"),
        "13812345678");
}

} // namespace CompleteNumberRows
