// The search commands through the real window: the prompt and its refusals,
// the buttons, the status panels, the rows and the settings file as a run
// goes. A scripted browser stands in for the web engine and the test calls
// the tick itself. The run's own rules are tested without a window in
// tst_searchsession.
#include "support/ScriptedBrowser.h"

#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "app/NumberListView.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "files/ResultCsv.h"
#include "search/NumberCarrier.h"
#include "search/NumberHome.h"
#include "search/SearchSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QTextDocument>
#include <QToolTip>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// One number and the next-page marker: the run stays with its keyword unless the page limit says
// otherwise.
const QString kPageWithMarker = QStringLiteral("结果 13900000001\r\n上一页 1 2 3 下一页>\r\n");
// Another number and no marker, so the keyword is finished after this page.
const QString kLastPage = QStringLiteral("结果 15800000002\r\n");
// The trailing spaces belong to the prompt and are compared with it.
const QString kStartPrompt = QStringLiteral("请输入关键字搜索断点位置        ");

struct Harness
{
    QTemporaryDir dir;
    ScriptedBrowser *browser = nullptr;
    std::unique_ptr<MainWindow> w;
    QList<Dialogs::Request> shown;
    QStringList inputAnswers; // answers to the start-position prompt, in order; empty = cancel
    QString saveAnswer;       // the file a save dialog is answered with; empty = cancel

    explicit Harness(const QByteArray &localAddress = QByteArrayLiteral("192.168.1.20"), QString exeDir = {})
    {
        Dialogs::setHook([this](const Dialogs::Request &r) {
            shown.append(r);
            Dialogs::Answer a;
            if (r.kind == Dialogs::Request::Input) {
                if (inputAnswers.isEmpty()) {
                    a.button = Dialogs::Answer::Cancel;
                } else {
                    a.button = Dialogs::Answer::Ok;
                    a.value = inputAnswers.takeFirst();
                }
            }
            if (r.kind == Dialogs::Request::SaveFile) {
                a.button = saveAnswer.isEmpty() ? Dialogs::Answer::Cancel : Dialogs::Answer::Ok;
                a.files = {saveAnswer};
            }
            return a;
        });
        w = std::make_unique<MainWindow>(scriptedEnvironment(browser, exeDir.isEmpty() ? dir.path() : exeDir, localAddress));
    }
    ~Harness() { Dialogs::setHook({}); }

    void setKeywords(const QList<QByteArray> &keywords) { w->run().KeywordList = keywords; }
    void clickSearch() { w->searchButton->click(); }
    void clickStop() { w->stopButton->click(); }
    void tick() { runGuarded([this] { w->session->tick(); }); }
    QStringList errors() const
    {
        QStringList out;
        for (const auto &r : shown)
            if (r.kind == Dialogs::Request::Error)
                out << r.text;
        return out;
    }
    // Empty when there is no settings file, so isEmpty() in a test means nothing has been saved
    // yet. It reads from dir, also when another exeDir was given.
    QString settingsText() const
    {
        QFile f(dir.filePath(QStringLiteral("harvelo.ini")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return Ansi::toUnicode(f.readAll());
    }
    bool searchEnabled() const { return w->searchButton->isEnabled(); }
    bool stopEnabled() const { return w->stopButton->isEnabled(); }
    bool importEnabled() const { return w->importButton->isEnabled(); }
};

// The address expected for a page of a keyword, where pn is 0 for the first page. The word is
// passed in already encoded. As the arg() calls are chained, it must not contain a % followed by a
// digit, which would be taken for a place marker; %CA%D6%BB%FA has none.
QString pageUrl(const QString &word, int pn)
{
    return QStringLiteral("http://www.baidu.com/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=%1&pn=%2&cl=3").arg(word).arg(pn);
}

// The same by concatenation, for a word that holds "%2" itself.
QString pageAddress(const QString &word, int pn)
{
    return QStringLiteral("http://www.baidu.com/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=") + word + QStringLiteral("&pn=")
           + QString::number(pn) + QStringLiteral("&cl=3");
}

} // namespace

class TestSearchCommands : public QObject
{
    Q_OBJECT

private slots:
    void startPositionDecidesFirstKeyword_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("firstWord");
        QTest::addColumn<bool>("warned");
        QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("k1") << false;
        QTest::newRow("one") << QStringLiteral("1") << QStringLiteral("k2") << false;
        QTest::newRow("last") << QStringLiteral("2") << QStringLiteral("k3") << false;
        // Positions count from 0, so with three keywords 2 is the last. The list length itself is
        // already too far: a warning is shown and the run begins with the first keyword.
        QTest::newRow("list length") << QStringLiteral("3") << QStringLiteral("k1") << true;
        QTest::newRow("beyond list") << QStringLiteral("40") << QStringLiteral("k1") << true;
        // Below the list the run also begins with the first keyword, but without the warning.
        QTest::newRow("negative") << QStringLiteral("-5") << QStringLiteral("k1") << false;
        // A leading $ marks a hexadecimal number, as 0x does in the next row.
        QTest::newRow("hexadecimal") << QStringLiteral("$2") << QStringLiteral("k3") << false;
        QTest::newRow("0x hexadecimal") << QStringLiteral("0x1") << QStringLiteral("k2") << false;
    }
    void startPositionDecidesFirstKeyword()
    {
        QFETCH(QString, answer);
        QFETCH(QString, firstWord);
        QFETCH(bool, warned);
        Harness h;
        h.setKeywords({"k1", "k2", "k3"});
        // Not 0, so the prompt has a position to offer, and a run that ignored the answer would
        // begin with k3.
        h.w->run().KeywordIndex = 2;
        h.inputAnswers << answer;
        h.clickSearch();

        QVERIFY(!h.shown.isEmpty());
        const Dialogs::Request &prompt = h.shown.first();
        QCOMPARE(prompt.kind, Dialogs::Request::Input);
        QCOMPARE(prompt.title, QStringLiteral("搜索参数设置"));
        QCOMPARE(prompt.text, kStartPrompt);
        QCOMPARE(prompt.value, QStringLiteral("2"));

        bool sawWarning = false;
        // Looks through the whole record, since the warning comes after the prompt and not at a
        // fixed place.
        for (const auto &r : h.shown)
            sawWarning |= r.text == QStringLiteral("搜索断点位置超过关键字文件行数！");
        QCOMPARE(sawWarning, warned);

        QCOMPARE(h.browser->navigations, QList<QString>{pageUrl(firstWord, 0)});
        // KeywordIndex already points behind the keyword just requested. The digit in the word
        // gives that number: k3 is position 2 and leaves 3.
        const int expectedIndex = firstWord.right(1).toInt();
        QCOMPARE(h.w->run().KeywordIndex, expectedIndex);
        QCOMPARE(h.w->panelText(3), QString::number(expectedIndex));
        QCOMPARE(h.w->panelText(5), QStringLiteral("0"));
        QCOMPARE(h.w->panelText(6), QStringLiteral("启动搜索请稍候..."));
        // The first page was asked for with pn=0; the offset already stands at the next page.
        QCOMPARE(h.w->run().PageOffset, 10);
        QVERIFY(h.w->session->pacingTimer().isActive());
        QCOMPARE(h.w->session->pacingTimer().interval(), 10000);
        QVERIFY(!h.searchEnabled());
        QVERIFY(!h.importEnabled());
        QVERIFY(h.stopEnabled());
    }

    void refusalsLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<QByteArray>("localAddress");
        QTest::addColumn<bool>("haveKeywords");
        QTest::addColumn<QStringList>("answers");
        // A Dialogs::Request kind as a number; -1 means there is no message to compare.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not connected") << QByteArray("127.0.0.1") << true << QStringList{} << int(Dialogs::Request::Information)
                                       << QStringLiteral("您还没有连接到网上！");
        QTest::newRow("no keywords") << QByteArray("10.1.1.1") << false << QStringList{} << int(Dialogs::Request::Error)
                                     << QStringLiteral("请先导入关键字列表文件");
        // An empty address is not refused as unconnected, so these rows get as far as the prompt.
        QTest::newRow("not a number") << QByteArray("") << true << QStringList{QStringLiteral("abc")} << int(Dialogs::Request::Error)
                                      << QStringLiteral("'abc' is not a valid integer value");
        // The answer is not trimmed: a space after the digit makes it no number, and the message
        // quotes it with the space.
        QTest::newRow("trailing space") << QByteArray("") << true << QStringList{QStringLiteral("1 ")} << int(Dialogs::Request::Error)
                                        << QStringLiteral("'1 ' is not a valid integer value");
        QTest::newRow("cancelled") << QByteArray("") << true << QStringList{} << -1 << QString();
    }
    void refusalsLeaveEverythingAsItWas()
    {
        QFETCH(QByteArray, localAddress);
        QFETCH(bool, haveKeywords);
        QFETCH(QStringList, answers);
        QFETCH(int, kind);
        QFETCH(QString, message);
        Harness h(localAddress);
        if (haveKeywords)
            h.setKeywords({"k1", "k2"});
        // Differs from the start value 0, so a refusal that reset the position would be noticed.
        h.w->run().KeywordIndex = 1;
        h.inputAnswers = answers;
        h.clickSearch();

        if (kind >= 0) {
            QCOMPARE(int(h.shown.last().kind), kind);
            // The error box shows the message; the full stop is the box's own.
            QCOMPARE(h.shown.last().text, kind == Dialogs::Request::Error ? Dialogs::errorBoxText(message) : message);
        }
        QVERIFY(h.browser->navigations.isEmpty());
        QCOMPARE(h.w->run().KeywordIndex, 1);
        QVERIFY(!h.w->session->pacingTimer().isActive());
        QVERIFY(h.searchEnabled());
        QVERIFY(h.importEnabled());
    }

    void oneKeywordThenTheRunEndsAndSavesPosition()
    {
        Harness h;
        h.setKeywords({Ansi::fromUnicode(u" 手机 13 ")});
        h.inputAnswers << QStringLiteral("0");
        h.clickSearch();
        // The spaces at both ends are dropped, the inner one becomes + and the two characters go
        // out as percent-encoded GBK bytes, two for each.
        QCOMPARE(h.browser->navigations, QList<QString>{pageUrl(QStringLiteral("%CA%D6%BB%FA+13"), 0)});

        h.browser->pageText = kLastPage;
        // No marker and no further keyword, so this tick ends the run: the number is listed, but
        // the count of requests stays at 1.
        h.tick();
        QVERIFY(h.errors().isEmpty());
        QCOMPARE(h.browser->navigations.size(), 1);
        QCOMPARE(h.w->resultModel->numbers(), QList<QByteArray>{"15800000002"});
        QCOMPARE(h.w->panelText(5), QStringLiteral("1"));
        QCOMPARE(h.w->panelText(6), QStringLiteral("搜索已经结束!"));
        QVERIFY(!h.w->session->pacingTimer().isActive());
        QVERIFY(h.searchEnabled());
        QVERIFY(h.importEnabled());
        QVERIFY(!h.stopEnabled());
        // A run that reached its end saves position 0.
        QVERIFY2(h.settingsText().contains(QStringLiteral("process=0")), qPrintable(h.settingsText()));
    }

    void stopWhileAPageLoadsHarvestsItThenEnds()
    {
        Harness h;
        h.w->dedupeBox->setChecked(true);
        h.setKeywords({"k1", "k2"});
        h.inputAnswers << QStringLiteral("0");
        h.clickSearch();
        h.browser->pageText = kPageWithMarker;
        // The marker makes this tick request a second page of k1, so Stop below comes while that
        // page is outstanding.
        h.tick();
        h.clickStop();
        QCOMPARE(h.w->panelText(6), QStringLiteral("终止搜索..."));
        QVERIFY(h.searchEnabled());
        QVERIFY(h.importEnabled());
        QVERIFY(!h.stopEnabled());
        QVERIFY(h.w->session->pacingTimer().isActive()); // the page in hand is still read
        // Stop leaves the saving to the end of the run, which comes with the next tick.
        QVERIFY(h.settingsText().isEmpty());

        // Carries the marker, and k2 has not been searched, so only the stop can explain that no
        // third request follows.
        h.browser->pageText = QStringLiteral("13700000007\r\n下一页>\r\n");
        h.tick();
        QCOMPARE(h.browser->navigations.size(), 2);
        QCOMPARE(h.w->resultModel->numbers(), (QList<QByteArray>{"13900000001", "13700000007"}));
        QCOMPARE(h.w->panelText(6), QStringLiteral("搜索已经结束!"));
        QVERIFY(!h.w->session->pacingTimer().isActive());
        QVERIFY(h.settingsText().contains(QStringLiteral("process=0")));
    }

    // A number shows where the run first found it on hover, as plain text,
    // and 保存 to a .csv writes it beside the number; a .txt stays the
    // numbers alone.
    void aNumberSaysWhereItWasFound()
    {
        Harness h;
        // Comma, quotes, Chinese, markup and an arg() marker: all shown and written as they are.
        const QString keyword = QStringLiteral("手机,\"报价\" <b>%2</b>");
        h.setKeywords({Ansi::fromUnicode(keyword), "k2"});
        h.inputAnswers << QStringLiteral("0");
        h.w->dedupeBox->setChecked(true);
        h.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.w.get()));
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        h.clickSearch();
        h.browser->pageText = kPageWithMarker; // 13900000001, and a next page
        h.tick();
        h.browser->pageText = QStringLiteral("结果 13900000001 15800000002\r\n"); // the repeat is not listed again
        h.tick();
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(h.w->resultModel->numbers(), (QList<QByteArray>{"13900000001", "15800000002"}));
        const QString word = QStringLiteral("%CA%D6%BB%FA%2C%22%B1%A8%BC%DB%22+%3Cb%3E%252%3C%2Fb%3E");
        QCOMPARE(h.browser->navigations.mid(0, 2), (QList<QString>{pageAddress(word, 0), pageAddress(word, 10)}));

        const QString second = h.w->resultModel->sourceText(1);
        // The address shown as read, its keyword decoded.
        const QString expected = QStringLiteral("关键字：%1\n页码：第 2 页（pn=10）\n网址：%2\n发现时间：").arg(keyword, pageAddress(keyword, 10));
        QVERIFY2(second.startsWith(expected), qPrintable(second));
        QVERIFY2(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(second).hasMatch(),
                 qPrintable(second));

        // Hovering the first row shows its own page, the markup as typed.
        NumberListView *list = h.w->resultList;
        const QRect row = list->visualRect(h.w->resultModel->index(0));
        QHelpEvent hover(QEvent::ToolTip, row.center(), list->viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(list->viewport(), &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QString plain = shown.toPlainText();
        plain.replace(QChar::Nbsp, QLatin1Char(' '));
        QVERIFY2(plain.startsWith(QStringLiteral("关键字：%1\n页码：第 1 页（pn=0）\n网址：%2\n").arg(keyword, pageAddress(keyword, 0))),
                 qPrintable(plain));
        QToolTip::hideText();

        // 保存 as CSV.
        h.saveAnswer = h.dir.filePath(QStringLiteral("结果.csv"));
        h.w->saveButton->click();
        QTRY_VERIFY(h.w->saveButton->isEnabled());
        QFile csv(h.saveAnswer);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = csv.readAll().split('\n');
        QCOMPARE(rows.size(), 4); // header, two numbers, and nothing after the last CR LF
        // Each number's home beside it, where the build has them.
        const bool homes = NumberHome::available();
        QCOMPARE(rows[0], Ansi::fromUnicode(homes ? u"号码,省份,城市,运营商,关键词,页码,网址,发现时间\r"
                                                  : u"号码,关键词,页码,网址,发现时间\r"));
        const QByteArray quoted = Ansi::fromUnicode(QStringLiteral("\"手机,\"\"报价\"\" <b>%2</b>\""));
        for (int i = 1; i <= 2; ++i) {
            const QByteArray number = i == 1 ? "13900000001" : "15800000002";
            const HomeParts parts = SplitHome(NumberHome::shared().describe(number));
            const QByteArray home = homes ? ',' + parts.province + ',' + parts.city + ','
                                                + NumberCarrier::nameBytes(NumberCarrier::carrierOf(number))
                                          : QByteArray();
            QVERIFY(!homes || home.size() > 1);
            const QByteArray start = number + home + ',' + quoted + ',' + QByteArray::number(i) + ','
                                     + pageAddress(word, (i - 1) * 10).toLatin1() + ',';
            QVERIFY2(rows[i].startsWith(start), rows[i].constData());
            QVERIFY(rows[i].endsWith('\r'));
            const QByteArray time = rows[i].mid(start.size()).chopped(1);
            const QDateTime found = QDateTime::fromString(QString::fromLatin1(time), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QVERIFY2(found.isValid(), time.constData());
            QVERIFY(found.toSecsSinceEpoch() >= before && found.toSecsSinceEpoch() <= after);
        }
        QCOMPARE(rows[3], QByteArray());

        // 保存 as text: the numbers alone, as always.
        h.saveAnswer = h.dir.filePath(QStringLiteral("结果.txt"));
        h.w->saveButton->click();
        QTRY_VERIFY(h.w->saveButton->isEnabled());
        QFile text(h.saveAnswer);
        QVERIFY(text.open(QIODevice::ReadOnly));
        QCOMPARE(text.readAll(), QByteArray("13900000001\r\n15800000002\r\n"));
    }

    void theSettingsRowReachesTheRun()
    {
        Harness h;
        h.w->pageLimitBox->setValue(1);
        h.w->autosaveBox->setChecked(true);
        // In seconds; the timer below gets 600 x 1000 = 600000 milliseconds.
        h.w->speedBox->setValue(600);
        h.setKeywords({"k1", "k2"});
        h.inputAnswers << QStringLiteral("0");
        h.clickSearch();
        h.browser->pageText = kPageWithMarker;
        h.tick(); // 600 pacing seconds: the autosave falls here
        // The run is still going, with k2 just requested, so this save is not the one made at the
        // end.
        QVERIFY2(h.settingsText().contains(QStringLiteral("process=0")), qPrintable(h.settingsText()));
        QCOMPARE(h.w->session->pacingTimer().interval(), 600000);
        // One page a keyword, although the page shows the marker.
        QCOMPARE(h.browser->navigations.last(), pageUrl(QStringLiteral("k2"), 0));
        QCOMPARE(h.w->panelText(3), QStringLiteral("2"));
        QCOMPARE(h.w->resultModel->numbers(), QList<QByteArray>{"13900000001"});
    }

    void aPageThatCannotBeReadHaltsTheRunUntilStop()
    {
        Harness h;
        h.setKeywords({"k1", "k2"});
        h.inputAnswers << QStringLiteral("0");
        h.clickSearch();
        // No value stands for a page that cannot be read, unlike an empty text, which would be a
        // page without lines.
        h.browser->pageText = std::nullopt;
        h.tick();
        QCOMPARE(h.errors().size(), 1);
        // The timer is off but the buttons stay as in a run: it is halted, not ended, and further
        // searching needs Stop first.
        QVERIFY(!h.w->session->pacingTimer().isActive());
        QVERIFY(!h.searchEnabled());
        QVERIFY(h.stopEnabled());
        QCOMPARE(h.browser->navigations.size(), 1);

        h.clickStop();
        QVERIFY(h.searchEnabled());
        QVERIFY(h.importEnabled());
        QVERIFY(!h.w->session->pacingTimer().isActive());
        QVERIFY(h.settingsText().isEmpty()); // Stop alone does not finish the run
    }

    void aRefusedSaveAtTheEndKeepsTheRunButtons()
    {
        QTemporaryDir root;
        // The folder is never created, so writing the settings into it must fail.
        const QString missing = root.filePath(QStringLiteral("no-such-folder"));
        Harness h(QByteArrayLiteral("192.168.1.20"), missing);
        h.setKeywords({"k1"});
        h.inputAnswers << QStringLiteral("0");
        h.clickSearch();
        h.browser->pageText = kLastPage;
        h.tick();
        QCOMPARE(h.errors().size(), 1);
        QVERIFY2(h.errors().first().startsWith(QStringLiteral("Unable to write to ")), qPrintable(h.errors().first()));
        QVERIFY(!h.w->session->pacingTimer().isActive());
        // The failed save keeps the run from its last steps: neither the end message nor the
        // change of buttons happens, although the timer has stopped.
        QVERIFY(h.w->panelText(6) != QStringLiteral("搜索已经结束!"));
        QVERIFY(!h.searchEnabled());
        QVERIFY(!h.importEnabled());
        QVERIFY(h.stopEnabled());
        // With the timer already off no further tick would come, so Stop itself has to give the
        // buttons back.
        h.clickStop();
        QVERIFY(h.searchEnabled());
        QVERIFY(h.importEnabled());
        QVERIFY(!h.stopEnabled());
    }

    void pacingIsHeldToTheBoxRangeAtTheTick_data()
    {
        QTest::addColumn<QString>("typed");
        // The seconds held to 1 to 1000, times 1000: a typed 5000 becomes 1000 seconds, or 1000000
        // milliseconds.
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("committed value") << QStringLiteral("7") << 7000;
        QTest::newRow("typed zero") << QStringLiteral("0") << 1000;
        QTest::newRow("typed negative") << QStringLiteral("-3") << 1000;
        QTest::newRow("typed too large") << QStringLiteral("5000") << 1000000;
        // Text that is no number counts as the minimum, like an empty box.
        QTest::newRow("not a number") << QStringLiteral("abc") << 1000;
    }
    void pacingIsHeldToTheBoxRangeAtTheTick()
    {
        QFETCH(QString, typed);
        QFETCH(int, intervalMs);
        Harness h;
        h.setKeywords({"k1"});
        h.inputAnswers << QStringLiteral("0");
        h.clickSearch();
        // The marker keeps the run going after the tick, so there is still an active timer whose
        // interval can be read.
        h.browser->pageText = kPageWithMarker;
        // The text as it stands in the box, before editing has ended.
        auto *edit = h.w->speedBox->findChild<QLineEdit *>();
        QVERIFY(edit);
        edit->setText(typed);
        h.tick();
        QCOMPARE(h.w->session->pacingTimer().interval(), intervalMs);
        QVERIFY(h.w->session->pacingTimer().isActive());
    }
};

QTEST_MAIN(TestSearchCommands)
#include "tst_searchcommands.moc"
