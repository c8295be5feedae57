// A whole search run as a user makes it: the real window with the real
// browser and timer, a settings file beside the program pointing the search
// host at a fake service on 127.0.0.1, a keyword file imported through the
// Import command, Search, the pages at speed 1, Stop, and a resumed run.
#include "support/FakeSearchServer.h"
#include "support/Files.h"
#include "support/WebEngineWindow.h"

#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "app/RunProgressView.h"
#include "app/TrayCommands.h"
#include "app/NumberListView.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/TrayIcon.h"
#include "search/NumberHome.h"
#include "search/RequestUrl.h"
#include "search/SearchSession.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <csignal>
#include <sys/types.h>

namespace {

// Both a completed run and a stopped one end with this text in panel 6, so the tests wait on it in
// either case.
const QString kDone = QStringLiteral("搜索已经结束!");

// Pages per keyword (by its encoded "word" value) and what each page shows.
QByteArray respond(const QByteArray &target)
{
    // The keyword is compared in its percent-encoded form, so the branches below also pin the
    // bytes the program sends.
    const QByteArray word = queryValue(target, "word");
    // pn counts in steps of ten: 0, 10 and 20 are the first, second and third page.
    const int pn = queryValue(target, "pn").toInt();
    QString body;
    int pages = 1;
    if (word == "%CA%D6%BB%FA+13") { // 手机 13
        pages = 3;
        // Page one has a number prefixed with 86, which the run must list as 15800000002, and a
        // landline number it must leave out. Page two repeats 13900000001, and page three puts a
        // date beside a number.
        if (pn == 0)
            body = QStringLiteral("<div>广州服装批发 联系电话：13900000001</div><div>tel:8615800000002 传真 020-12345678</div>");
        else if (pn == 10)
            body = QStringLiteral("<table><tr><td>张先生</td><td>18600000003</td></tr></table><div>13900000001 再次出现</div>");
        else
            body = QStringLiteral("<div>2013-05-01 发布 15800000009</div>");
    } else if (word == "ab") {
        body = QStringLiteral("<div>手机：13700000004，QQ：12345</div>");
    } else if (word == "%B9%E3%D6%DD+%B7%FE%D7%B0") { // 广州 服装
        pages = 2;
        // The hyphenated 139-0000-0007 is absent from the expected results, while 14700000008 on
        // the same page is expected.
        body = pn == 0 ? QStringLiteral("<div>13900000001 15800000005 18600000006</div>")
                       : QStringLiteral("<div>139-0000-0007 不是号码 14700000008</div>");
    }
    // The next-page link is what tells the program to go on, so the last page must lack it. With
    // three pages, pn=10 gives 2 < 3 and a link; pn=20 gives 3 < 3 and none. An unknown keyword
    // gets one empty page without a link.
    if (pn / 10 + 1 < pages)
        body += QStringLiteral("<div><a href=\"#\">下一页&gt;</a></div>");
    return Ansi::fromUnicode(QString(QStringLiteral("<html><head><meta charset=\"gbk\"></head><body>") + body
                                     + QStringLiteral("</body></html>")));
}

// A service that takes 2.5 s to answer for one keyword ("慢", two pages),
// with speed 1: the tick comes before the page.
FakeReply respondSlowly(const QByteArray &target)
{
    const QByteArray word = queryValue(target, "word");
    const int page = queryValue(target, "pn").toInt() / 10;
    // Each keyword maps to one number per page, so the list's length is also the page count. The
    // keys are encoded so that they match the raw "word" value of the request.
    static const QHash<QByteArray, QStringList> numbers{
        {UrlEncodeKeyword(Ansi::fromUnicode(u"快一")), {QStringLiteral("13900000011"), QStringLiteral("13900000012")}},
        {UrlEncodeKeyword(Ansi::fromUnicode(u"慢")), {QStringLiteral("15800000020"), QStringLiteral("15800000015")}},
        {UrlEncodeKeyword(Ansi::fromUnicode(u"快二")), {QStringLiteral("18600000014")}},
    };
    // An unknown keyword yields an empty list, and value() returns an empty string past the end,
    // so a stray request still gets a page, without a number or link.
    const QStringList pages = numbers.value(word);
    QString body = QStringLiteral("<div>联系电话：%1</div>").arg(pages.value(page));
    if (page + 1 < pages.size())
        body += QStringLiteral("<div><a href=\"#\">下一页&gt;</a></div>");
    FakeReply reply(Ansi::fromUnicode(QString(QStringLiteral("<html><head><meta charset=\"gbk\"></head><body>") + body
                                              + QStringLiteral("</body></html>"))));
    // Both pages of this keyword are delayed, so the wait is tested on a keyword's first page and
    // on a following one.
    if (word == UrlEncodeKeyword(Ansi::fromUnicode(u"慢")))
        reply.delayMs = 2500;
    return reply;
}

// One page of two numbers for any keyword.
QByteArray respondWithTwoNumbers(const QByteArray &)
{
    return Ansi::fromUnicode(u"<html><head><meta charset=\"gbk\"></head><body><div>联系：13500000031 或 "
                             u"13500000032</div></body></html>");
}

// Five pages of one keyword, each of twenty numbers; every page sends its
// first half at once and the rest, the next-page link with it, after
// `restAfterMs` (twice the pace of speed 1). Enough markup comes first that
// the engine shows the first half before the rest is in.
QByteArray trickledNumber(int page, int n)
{
    return QByteArray::number(13900000000LL + page * 100 + n);
}

FakeReply respondTrickled(const QByteArray &target, int restAfterMs)
{
    const int page = queryValue(target, "pn").toInt() / 10;
    QByteArray head = "<html><head><meta charset=\"gbk\"></head><body>";
    head += "<div>" + QByteArray(4096, ' ') + "</div>";
    for (int n = 0; n < 10; ++n)
        head += "<div>" + trickledNumber(page, n) + "</div>";
    QByteArray tail;
    for (int n = 10; n < 20; ++n)
        tail += "<div>" + trickledNumber(page, n) + "</div>";
    if (page < 4)
        tail += Ansi::fromUnicode(u"<div><a href=\"#\">下一页&gt;</a></div>");
    tail += "</body></html>";
    FakeReply reply(head + tail);
    reply.firstBytes = head.size();
    reply.restAfterMs = restAfterMs;
    return reply;
}

} // namespace

class TestSearchRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeSearchServer> m_server;
    QList<Dialogs::Request> m_shown;
    QString m_keywordFile;
    QString m_startAnswer = QStringLiteral("0");
    QString m_saveAnswer;

    std::unique_ptr<MainWindow> startProgram()
    {
        // Each call builds a new window on the same folder, so a second call acts as a restart
        // that finds the saved settings.
        return showWebEngineWindow(m_dir.path());
    }

    QByteArray settingsFile() const { return fileBytes(m_dir.filePath(QStringLiteral("harvelo.ini"))); }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<FakeSearchServer>(respond);
        QVERIFY(m_server->listen());
        QVERIFY(writeBytes(m_dir.filePath(QStringLiteral("harvelo.ini")),
                           "[config]\r\nhost=" + m_server->hostAndPort() + "\r\nspeed=1\r\nquchong=1\r\n"));
        m_keywordFile = m_dir.filePath(QStringLiteral("keywords.txt"));
        QVERIFY(writeBytes(m_keywordFile, Ansi::fromUnicode(u"手机 13\r\n ab \r\n广州 服装\r\n")));

        Dialogs::setHook([this](const Dialogs::Request &r) {
            m_shown.append(r);
            Dialogs::Answer a;
            if (r.kind == Dialogs::Request::OpenFile)
                a.files = {m_keywordFile};
            if (r.kind == Dialogs::Request::Input)
                a.value = m_startAnswer.isEmpty() ? r.value : m_startAnswer;
            if (r.kind == Dialogs::Request::SaveFile)
                a.files = {m_saveAnswer};
            return a;
        });
    }

    // The hook captures this object, so it must not outlive it.
    void cleanupTestCase() { Dialogs::setHook({}); }

    void runsEveryKeywordPageByPage()
    {
        auto w = startProgram();
        QCOMPARE(w->speedBox->value(), 1);
        w->importButton->click();
        QCOMPARE(w->panelText(1), QStringLiteral("3"));
        w->searchButton->click();
        QCOMPARE(m_shown.last().kind, Dialogs::Request::Input);
        // Nothing has saved a position in this folder yet, so the prompt proposes 0.
        QCOMPARE(m_shown.last().value, QStringLiteral("0"));
        QCOMPARE(w->panelText(6), QStringLiteral("启动搜索请稍候..."));

        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 60000);

        // The comparison covers order and count, so a skipped, repeated or extra page fails here.
        QCOMPARE(m_server->searchRequests,
                 (QList<QByteArray>{searchTarget("%CA%D6%BB%FA+13", 0), searchTarget("%CA%D6%BB%FA+13", 10),
                                    searchTarget("%CA%D6%BB%FA+13", 20), searchTarget("ab", 0),
                                    searchTarget("%B9%E3%D6%DD+%B7%FE%D7%B0", 0),
                                    searchTarget("%B9%E3%D6%DD+%B7%FE%D7%B0", 10)}));
        // "去重" is ticked in the settings file: 13900000001 is listed once.
        QCOMPARE(w->resultModel->numbers(),
                 (QList<QByteArray>{"13900000001", "15800000002", "18600000003", "15800000009", "13700000004",
                                    "15800000005", "18600000006", "14700000008"}));
        QCOMPARE(w->panelText(3), QStringLiteral("3"));
        // The pages hold ten acceptable numbers, and 13900000001 accounts for three of them, which
        // leaves eight.
        QCOMPARE(w->panelText(5), QStringLiteral("8"));
        QVERIFY(w->searchButton->isEnabled());
        QVERIFY(!w->stopButton->isEnabled());
        QVERIFY(!w->session->pacingTimer().isActive());
        const QByteArray ini = settingsFile();
        // The position counts from zero, so 2 is the last of three keywords.
        QVERIFY2(ini.contains("process=2\r\n"), ini.constData());
        // Saving the position must keep the host entry that was already in the file.
        QVERIFY2(ini.contains(QByteArray("host=" + m_server->hostAndPort() + "\r\n")), ini.constData());
        for (const auto &r : m_shown)
            QVERIFY2(r.kind != Dialogs::Request::Error, qPrintable(r.text));
    }

    void stopThenResumeAfterARestart()
    {
        // The server is shared with the test before, whose requests would otherwise count towards
        // the four awaited below.
        m_server->searchRequests.clear();
        {
            auto w = startProgram();
            w->importButton->click();
            m_startAnswer = QStringLiteral("0");
            w->searchButton->click();
            // Stop while the second keyword's page is loading.
            QTRY_COMPARE_WITH_TIMEOUT(m_server->searchRequests.size(), 4, 30000);
            // The first keyword takes three requests, so the fourth is the one for "ab".
            w->stopButton->click();
            QCOMPARE(w->panelText(6), QStringLiteral("终止搜索..."));
            QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 30000);
            // "ab" has a single page, so a fifth request would mean that the run went on to the
            // third keyword after Stop.
            QCOMPARE(m_server->searchRequests.size(), 4);
            QCOMPARE(w->resultModel->numbers().last(), QByteArray("13700000004")); // the page in hand was harvested
            // Index 1 is "ab", the keyword that was interrupted, so a resumed run repeats it
            // instead of skipping it.
            QVERIFY(settingsFile().contains("process=1\r\n"));
        }
        // After a restart the prompt proposes the saved position; accepting it
        // searches the interrupted keyword again from its first page.
        m_server->searchRequests.clear();
        auto w = startProgram();
        w->importButton->click();
        m_startAnswer.clear(); // accept what is proposed
        w->searchButton->click();
        QCOMPARE(m_shown.last().value, QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 60000);
        QCOMPARE(m_server->searchRequests,
                 (QList<QByteArray>{searchTarget("ab", 0), searchTarget("%B9%E3%D6%DD+%B7%FE%D7%B0", 0),
                                    searchTarget("%B9%E3%D6%DD+%B7%FE%D7%B0", 10)}));
        QVERIFY(settingsFile().contains("process=2\r\n"));
    }

    // Keyword files as Linux saves them (UTF-8, with or without a mark, LF
    // ends) are searched in GBK, as the service's log shows; GBK that is
    // valid UTF-8 by chance stays GBK; a keyword GBK cannot hold stops the
    // import, naming its line, and nothing is asked of the service.
    void keywordFilesAsLinuxSavesThem_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<QByteArray>>("requested");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        const QList<QByteArray> guangzhou{searchTarget("%B9%E3%D6%DD+%B7%FE%D7%B0", 0),
                                          searchTarget("%B9%E3%D6%DD+%B7%FE%D7%B0", 10)};
        const QString readAsUtf8 = QStringLiteral("已按 UTF-8 读取关键字文件");
        QTest::newRow("UTF-8") << QStringLiteral("广州 服装\n").toUtf8() << guangzhou << readAsUtf8 << QString();
        QTest::newRow("UTF-8 with a mark") << "\xEF\xBB\xBF" + QStringLiteral("广州 服装\n").toUtf8() << guangzhou << readAsUtf8
                                           << QString();
        // "卢楼" in GBK is C2 AC C2 A5, valid UTF-8 for "¬¥".
        QTest::newRow("GBK that is valid UTF-8") << Ansi::fromUnicode(u"ab 卢楼\r\n")
                                                 << QList<QByteArray>{searchTarget("ab+%C2%AC%C2%A5", 0)} << kDone << QString();
        QTest::newRow("a keyword GBK cannot hold") << QStringLiteral("广州 服装\n鞋\u9FB4\n").toUtf8() << QList<QByteArray>{}
                                                   << QString() << QStringLiteral("第 2 行有 GBK 编码无法表示的字符，未导入");
    }

    void keywordFilesAsLinuxSavesThem()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<QByteArray>, requested);
        QFETCH(QString, status);
        QFETCH(QString, error);
        const QString keywords = m_dir.filePath(QStringLiteral("linux.txt"));
        QVERIFY(writeBytes(keywords, file));
        const QString before = m_keywordFile;
        m_keywordFile = keywords;
        const auto restore = qScopeGuard([&] { m_keywordFile = before; });
        m_startAnswer = QStringLiteral("0");
        m_shown.clear();
        m_server->searchRequests.clear();
        auto w = startProgram();
        w->importButton->click();
        QStringList errors;
        for (const auto &r : m_shown)
            if (r.kind == Dialogs::Request::Error)
                errors.append(r.text);
        if (!error.isEmpty()) {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().contains(error), qPrintable(errors.first()));
            QVERIFY(w->run().KeywordList.isEmpty());
            w->searchButton->click();
            QTest::qWait(500);
            QCOMPARE(m_server->searchRequests, requested);
            return;
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        if (status != kDone)
            QCOMPARE(w->panelText(6), status);
        w->searchButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 60000);
        QCOMPARE(m_server->searchRequests, requested);
    }

    // The progress beside the status bar and the tray icon's line, read as
    // a real run goes: one keyword of two pages.
    void theProgressAndTheTrayLineFollowTheRun()
    {
        const QString keywords = m_dir.filePath(QStringLiteral("progress.txt"));
        QVERIFY(writeBytes(keywords, Ansi::fromUnicode(u"广州 服装\r\n")));
        const QString before = m_keywordFile;
        m_keywordFile = keywords;
        m_startAnswer = QStringLiteral("0");
        m_shown.clear();
        auto w = startProgram();
        w->importButton->click();
        w->searchButton->click();
        m_keywordFile = before;
        auto *label = w->findChild<QLabel *>(QStringLiteral("runProgressLabel"));
        auto *bar = w->findChild<QProgressBar *>(QStringLiteral("runProgressBar"));
        QVERIFY(label && bar);
        const auto tray = [&] { return w->tray->icon()->toolTip(); };

        QCOMPARE(label->text(), QStringLiteral("关键字 1/1，第 1/76 页"));
        QVERIFY(label->isVisible());
        QCOMPARE(bar->value(), 0);
        // 76 pages at speed 1, the first after ten seconds.
        QCOMPARE(bar->text(), QStringLiteral("剩余约 1 分"));
        QCOMPARE(tray(), QStringLiteral("搜索中 1/1 · 手机 0"));

        // The first page read (three numbers), the second asked for.
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("关键字 1/1，第 2/76 页"), 20000);
        QCOMPARE(bar->value(), 13);
        QCOMPARE(tray(), QStringLiteral("搜索中 1/1 · 手机 3"));

        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 20000);
        QVERIFY2(label->text().startsWith(QStringLiteral("共搜索 1 个关键字、2 页，找到 4 个号码，用时 1")),
                 qPrintable(label->text()));
        QVERIFY(label->isVisible());
        QVERIFY(!bar->isVisible());
        QCOMPARE(tray(), QStringLiteral("『Harvelo』 V2.9"));
        for (const auto &r : m_shown)
            QVERIFY2(r.kind != Dialogs::Request::Error, qPrintable(r.text));
    }

    // Where a number came from, after a real run: on hover, and in the CSV
    // that 保存 writes, for a keyword holding a comma, a quote and Chinese.
    void aNumberSaysWhereItWasFound()
    {
        FakeSearchServer server(respondWithTwoNumbers);
        QVERIFY(server.listen());
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("harvelo.ini")),
                           "[config]\r\nhost=" + server.hostAndPort() + "\r\nspeed=1\r\nquchong=1\r\n"));
        const QString keyword = QStringLiteral("手机,\"批发\"");
        const QString keywords = dir.filePath(QStringLiteral("sources.txt"));
        QVERIFY(writeBytes(keywords, Ansi::fromUnicode(keyword) + "\r\n"));
        const QString before = m_keywordFile;
        m_keywordFile = keywords;
        m_startAnswer = QStringLiteral("0");
        m_shown.clear();
        auto w = showWebEngineWindow(dir.path());
        w->importButton->click();
        m_keywordFile = before;
        w->searchButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 30000);
        QCOMPARE(w->resultModel->numbers(), (QList<QByteArray>{"13500000031", "13500000032"}));
        const QByteArray word = UrlEncodeKeyword(Ansi::fromUnicode(keyword));
        QCOMPARE(server.searchRequests, QList<QByteArray>{searchTarget(word, 0)});
        const QByteArray address = "http://" + server.hostAndPort() + searchTarget(word, 0);

        NumberListView *list = w->resultList;
        const QRect row = list->visualRect(w->resultModel->index(1));
        QHelpEvent hover(QEvent::ToolTip, row.center(), list->viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(list->viewport(), &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        const QString tip = shown.toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
        // The address as read: its keyword decoded.
        const QString readable = QString::fromLatin1(address).replace(QString::fromLatin1(word), keyword);
        QVERIFY2(tip.startsWith(QStringLiteral("关键字：%1\n页码：第 1 页（pn=0）\n网址：%2\n发现时间：")
                                    .arg(keyword, readable)),
                 qPrintable(tip));
        QToolTip::hideText();

        const QString csv = dir.filePath(QStringLiteral("结果.csv"));
        m_saveAnswer = csv;
        w->saveButton->click();
        QTRY_VERIFY(w->saveButton->isEnabled());
        m_saveAnswer.clear();
        const QList<QByteArray> rows = fileBytes(csv).split('\n');
        QCOMPARE(rows.size(), 4);
        // Each number's home beside it, where the build has them.
        const bool homes = NumberHome::available();
        QCOMPARE(rows[0], Ansi::fromUnicode(homes ? u"号码,省份,城市,运营商,关键词,页码,网址,发现时间\r"
                                                  : u"号码,关键词,页码,网址,发现时间\r"));
        const QByteArray home = homes ? ',' + Ansi::fromUnicode(u"广东省,广州市,中国移动") : QByteArray();
        QCOMPARE(NumberHome::shared().describe("13500000031") == Ansi::fromUnicode(u"广东省广州市"), homes);
        const QByteArray fields = ",\"" + Ansi::fromUnicode(u"手机,\"\"批发\"\"") + "\",1," + address + ",";
        QVERIFY2(rows[1].startsWith(QByteArray("13500000031" + home + fields)), rows[1].constData());
        QVERIFY2(rows[2].startsWith(QByteArray("13500000032" + home + fields)), rows[2].constData());
        QCOMPARE(rows[1].size(), 11 + home.size() + fields.size() + 19 + 1); // the time, then CR
        QCOMPARE(rows[3], QByteArray());
        for (const auto &r : m_shown)
            QVERIFY2(r.kind != Dialogs::Request::Error, qPrintable(r.text));
    }

    // Each page is read once, in its turn, also when it comes after the
    // tick: the tick waits for it instead of reading the page before again.
    void aSlowPageIsReadOnceInItsTurn()
    {
        // The server and the folder are declared before the window, so they are destroyed after
        // it.
        FakeSearchServer slow(respondSlowly);
        QVERIFY(slow.listen());
        QTemporaryDir dir;
        // 去重 off: a page read twice would list its numbers twice.
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("harvelo.ini")),
                           "[config]\r\nhost=" + slow.hostAndPort() + "\r\nspeed=1\r\nquchong=0\r\n"));
        const QString keywords = dir.filePath(QStringLiteral("slow.txt"));
        QVERIFY(writeBytes(keywords, Ansi::fromUnicode(u"快一\r\n慢\r\n快二\r\n")));
        const QString before = m_keywordFile;
        m_keywordFile = keywords;
        m_startAnswer = QStringLiteral("0");
        // The error check at the end then covers this run alone.
        m_shown.clear();
        auto w = showWebEngineWindow(dir.path());
        w->importButton->click();
        w->searchButton->click();
        // The import has already taken its file by now, so the shared path can go back before the
        // wait, where a failure would leave the function early.
        m_keywordFile = before;
        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 90000);

        const QByteArray quick1 = UrlEncodeKeyword(Ansi::fromUnicode(u"快一"));
        const QByteArray slowWord = UrlEncodeKeyword(Ansi::fromUnicode(u"慢"));
        const QByteArray quick2 = UrlEncodeKeyword(Ansi::fromUnicode(u"快二"));
        QCOMPARE(slow.searchRequests, (QList<QByteArray>{searchTarget(quick1, 0), searchTarget(quick1, 10),
                                                         searchTarget(slowWord, 0), searchTarget(slowWord, 10),
                                                         searchTarget(quick2, 0)}));
        // The numbers stand in page order, not sorted: 15800000020 comes before 15800000015.
        QCOMPARE(w->resultModel->numbers(), (QList<QByteArray>{"13900000011", "13900000012", "15800000020",
                                                                "15800000015", "18600000014"}));
        QCOMPARE(w->panelText(5), QStringLiteral("5"));
        for (const auto &r : m_shown)
            QVERIFY2(r.kind != Dialogs::Request::Error, qPrintable(r.text));
    }

    // A page still arriving when the tick comes is read once it is all
    // there: every number of every page, and every page of the keyword.
    void aPageStillArrivingIsReadOnceWhole()
    {
        FakeSearchServer trickling([](const QByteArray &target) { return respondTrickled(target, 2000); });
        QVERIFY(trickling.listen());
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("harvelo.ini")),
                           "[config]\r\nhost=" + trickling.hostAndPort() + "\r\nspeed=1\r\nquchong=0\r\n"));
        const QString keywords = dir.filePath(QStringLiteral("trickled.txt"));
        QVERIFY(writeBytes(keywords, Ansi::fromUnicode(u"慢慢来\r\n")));
        const QString before = m_keywordFile;
        m_keywordFile = keywords;
        m_startAnswer = QStringLiteral("0");
        m_shown.clear();
        auto w = showWebEngineWindow(dir.path());
        w->importButton->click();
        w->searchButton->click();
        m_keywordFile = before;
        QTRY_COMPARE_WITH_TIMEOUT(w->panelText(6), kDone, 120000);

        const QByteArray word = UrlEncodeKeyword(Ansi::fromUnicode(u"慢慢来"));
        QList<QByteArray> pages, numbers;
        for (int page = 0; page < 5; ++page) {
            pages << searchTarget(word, page * 10);
            for (int n = 0; n < 20; ++n)
                numbers << trickledNumber(page, n);
        }
        QCOMPARE(trickling.searchRequests, pages);
        QCOMPARE(w->resultModel->numbers(), numbers);
        for (const auto &r : m_shown)
            QVERIFY2(r.kind != Dialogs::Request::Error, qPrintable(r.text));
    }

    // A page that never finishes arriving ends the run within the read
    // bound, never read by halves; the page process ended under it (as
    // when a page is too big for its memory) is said by name.
    void aPageThatNeverArrivesWholeIsNeverReadByHalves_data()
    {
        QTest::addColumn<bool>("killPageProcess");
        QTest::addColumn<QString>("said");
        QTest::newRow("the rest never comes") << false << QStringLiteral("无法读取搜索结果页面：页面没有完整到达");
        QTest::newRow("the page process ends meanwhile") << true << QStringLiteral("无法读取搜索结果页面：浏览器的页面进程");
    }

    void aPageThatNeverArrivesWholeIsNeverReadByHalves()
    {
        QFETCH(bool, killPageProcess);
        QFETCH(QString, said);
        FakeSearchServer stalled([](const QByteArray &target) { return respondTrickled(target, -1); });
        QVERIFY(stalled.listen());
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("harvelo.ini")),
                           "[config]\r\nhost=" + stalled.hostAndPort() + "\r\nspeed=1\r\nquchong=0\r\n"));
        const QString keywords = dir.filePath(QStringLiteral("stalled.txt"));
        QVERIFY(writeBytes(keywords, Ansi::fromUnicode(u"停住\r\n")));
        const QString before = m_keywordFile;
        m_keywordFile = keywords;
        m_startAnswer = QStringLiteral("0");
        m_shown.clear();
        auto w = showWebEngineWindow(dir.path());
        // A short bound: the rule is the same at any length.
        w->session->setPageReadTimeout(std::chrono::milliseconds(killPageProcess ? 30000 : 6000));
        w->importButton->click();
        w->searchButton->click();
        m_keywordFile = before;
        QTRY_COMPARE_WITH_TIMEOUT(stalled.searchRequests.size(), 1, 30000);
        if (killPageProcess) {
            // Past a tick or two that met the page still arriving.
            QTest::qWait(2500);
            auto *view = w->findChild<QWebEngineView *>();
            QVERIFY(view);
            const qint64 pid = view->page()->renderProcessPid();
            QVERIFY(pid > 0);
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        }
        const auto errorSaid = [&] {
            for (const auto &r : m_shown)
                if (r.kind == Dialogs::Request::Error && r.text.startsWith(said))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(errorSaid(), 60000);
        QCOMPARE(w->resultModel->numbers(), QList<QByteArray>());
        QCOMPARE(stalled.searchRequests.size(), 1);
    }
};

QTEST_MAIN(TestSearchRun)
#include "tst_searchrun.moc"
