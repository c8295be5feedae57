// The main window as a user meets it: its controls, closing, the result list
// filling from a page, and saving that list.
#include "app/MainWindow.h"
#include "app/FileCommands.h"
#include "app/MakerLinks.h"
#include "app/NumberListModel.h"
#include "app/NumberListOrder.h"
#include "app/NumberListView.h"
#include "app/StatusPanels.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "search/MobileRanges.h"
#include "search/NumberHome.h"
#include "search/NumberScan.h"
#include "search/SearchSession.h"
#include "support/Files.h"
#include "support/RefusedNewFiles.h"
#include "support/ScriptedBrowser.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <numeric>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <memory>

using Dialogs::Answer;
using Dialogs::Request;

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandBarButtons_data();
    void commandBarButtons();
    void settingsRow();
    void narrowWindowKeepsEveryControlInside_data();
    void narrowWindowKeepsEveryControlInside();
    void resultListColumn();
    void statusPanels();
    void captionFontSizeAndTimer();

    void closing_data();
    void closing();

    void listingAppendsRowsInPageOrder();
    void listingWithDuplicateSuppression_data();
    void listingWithDuplicateSuppression();
    void emptyPageLeavesCountUntouched();
    void listingScrollsToTheNewestRow();

    void saveWritesNumbersWithCrLf();
    void saveCancelledWritesNothing();
    void saveToUnwritablePlaceShowsError();
    void saveOverTheProgramsOwnFilesIsRefused_data();
    void saveOverTheProgramsOwnFilesIsRefused();
    void saveInAFolderClosedToNewFiles();
    void saveRefusesAnOutputThatIsNoPlainFile_data();
    void saveRefusesAnOutputThatIsNoPlainFile();
    void saveIsWrittenAsideAndSaidWhenDone();
    void saveThatFailsIsSaidAndLeavesTheListUnsaved();

private:
    // Answers every box with `next` and records what was asked.
    void answerWith(Answer next)
    {
        // The answer is copied into the hook and serves every later box as well, such as an error
        // box that follows a file dialog. Requests are added to those already recorded, not
        // counted afresh.
        Dialogs::setHook([this, next](const Request &r) {
            requests.append(r);
            return next;
        });
    }
    void listPage(const QList<QByteArray> &lines)
    {
        // The lines replace the previous page's, while the rows, FoundCount and SeenNumbers carry
        // over from one call to the next.
        window->run().PageLines = lines;
        window->session->listPageNumbers();
    }

    // Held by pointer so that init() can swap in an empty folder; saveCancelledWritesNothing()
    // needs one without files from earlier tests.
    std::unique_ptr<QTemporaryDir> dir;
    ScriptedBrowser *browser = nullptr;
    std::unique_ptr<MainWindow> window;
    QList<Request> requests;
};

void TestMainWindow::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    requests.clear();
    // Nothing the window does at start may ask the user anything.
    Dialogs::setHook([this](const Request &r) {
        requests.append(r);
        return Answer{Answer::Yes, {}, {}};
    });
    window = std::make_unique<MainWindow>(scriptedEnvironment(browser, dir->path()));
    // The hook would quietly answer Yes to a box opened during construction, so the record has to
    // be checked here.
    QVERIFY(requests.isEmpty());
    // Set directly on the run because no test here clicks the search button.
    window->run().MobilePrefixes = standardMobilePrefixes();
}

void TestMainWindow::cleanup()
{
    // Let the window go without the exit question.
    Dialogs::setHook([](const Request &) { return Answer{Answer::Yes, {}, {}}; });
    // The Yes hook must already be in place here: a closing() row may have left one that answers
    // No. It is taken away only once the window is gone.
    window.reset();
    Dialogs::setHook({});
}

void TestMainWindow::commandBarButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tooltip");

    // The order of the entries is the expected order on the bar from left to right, since position
    // is counted from it. A new button in the middle shifts all that follow.
    const struct
    {
        const char *name;
        QString caption;
        QString tooltip;
    } buttons[] = {
        {"importButton", QStringLiteral("导入"), QStringLiteral("导入关键字列表")},
        {"searchButton", QStringLiteral("搜索"), QStringLiteral("开始手机搜索")},
        {"stopButton", QStringLiteral("终止"), QStringLiteral("终止手机搜索")},
        {"saveButton", QStringLiteral("保存"), QStringLiteral("保存搜索结果")},
        {"progressButton", QStringLiteral("进程"), QStringLiteral("保存搜索进程")},
        {"builderButton", QStringLiteral("创建"), QStringLiteral("创建关键词")},
        {"mergeButton", QStringLiteral("合并"), QStringLiteral("合并数据文件")},
        {"homePageButton", QStringLiteral("主页"), QStringLiteral("访问软件主页")},
        {"aboutButton", QStringLiteral("关于"), QStringLiteral("关于本软件")},
        {"exitButton", QStringLiteral("退出"), QStringLiteral("退出软件系统")},
    };
    int position = 0;
    for (const auto &b : buttons) {
        QTest::newRow(b.name) << QString::fromLatin1(b.name) << position << b.caption << b.tooltip;
        ++position;
    }
}

void TestMainWindow::commandBarButtons()
{
    QFETCH(QString, name);
    QFETCH(int, position);
    QFETCH(QString, caption);
    QFETCH(QString, tooltip);

    // Looked up by object name, so renaming a button in the window breaks its row even if nothing
    // visible changes.
    auto *button = window->findChild<QToolButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->parentWidget(), window->commandBar);
    // Buttons stand 56 pixels apart and are 55 wide, which leaves a one-pixel gap: stopButton, at
    // position 2, starts at 112, and exitButton, at position 9, at 504.
    QCOMPARE(button->geometry().x(), 56 * position);
    QCOMPARE(button->size(), QSize(55, 23));
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->toolTip(), tooltip);
    QVERIFY(button->autoRaise());
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QVERIFY(button->isEnabled());

    // A drawn glyph in both states, the disabled one not just the same picture.
    const QImage normal = button->icon().pixmap(QSize(16, 16), 1.0, QIcon::Normal).toImage();
    const QImage disabled = button->icon().pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    QCOMPARE(normal.size(), QSize(16, 16));
    QCOMPARE(disabled.size(), QSize(16, 16));
    QVERIFY(normal != disabled);
    // Counts the pixels that are not fully transparent; of the 256, more than 20 must be drawn.
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            opaque += qAlpha(normal.pixel(x, y)) > 0;
    QVERIFY2(opaque > 20, "the glyph is (nearly) empty");
}

void TestMainWindow::settingsRow()
{
    QSpinBox *speed = window->speedBox;
    QCOMPARE(speed->objectName(), QStringLiteral("speedBox"));
    QCOMPARE(speed->minimum(), 1);
    QCOMPARE(speed->maximum(), 1000);
    QCOMPARE(speed->value(), 5);
    QSpinBox *pages = window->pageLimitBox;
    QCOMPARE(pages->minimum(), 1);
    QCOMPARE(pages->maximum(), 76);
    QCOMPARE(pages->value(), 76);

    QCOMPARE(window->dedupeBox->text(), QStringLiteral("去重"));
    QCOMPARE(window->autosaveBox->text(), QStringLiteral("自动存盘"));
    QCOMPARE(window->completeBox->text(), QStringLiteral("全面识别"));
    // Saying what it finds, where the library is there to ask.
    QCOMPARE(window->completeBox->isEnabled(), MobileRanges::available());
    QVERIFY(!window->completeBox->toolTip().isEmpty());
    QVERIFY(!window->completeBox->toolTip().contains(u'\n'));
    for (QCheckBox *box : {window->dedupeBox, window->autosaveBox, window->completeBox}) {
        QVERIFY(!box->isChecked());
        QCOMPARE(box->layoutDirection(), Qt::RightToLeft); // caption on the left
    }
    QVERIFY(window->keywordFileEdit->isReadOnly());

    QStringList labels;
    for (QLabel *label : window->settingsRow->findChildren<QLabel *>())
        labels.append(label->text());
    QCOMPARE(labels, (QStringList{QStringLiteral("速度[秒]："), QStringLiteral("页数："), QStringLiteral("搜索文件：")}));
    QCOMPARE(window->settingsRow->height(), 28);
    QCOMPARE(window->commandBar->height(), 30);

    // The path box takes what the window gains in width.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // 全面识别 beside 去重, as far from it as 去重 from the speed box.
    QCOMPARE(window->completeBox->y(), window->dedupeBox->y());
    QCOMPARE(window->completeBox->x() - window->dedupeBox->geometry().right(),
             window->dedupeBox->x() - window->speedBox->geometry().right());
    const int before = window->keywordFileEdit->width();
    window->resize(window->width() + 100, window->height());
    QTRY_COMPARE(window->keywordFileEdit->width(), before + 100);
}

// A window narrower than the command bar's row of buttons or the settings
// row (a small screen at a large scale factor): the buttons go on in a
// second row and the keyword file's box on a line of its own, so that
// every control lies inside the window, whole, none over another. As wide
// as designed, both stay one row.
void TestMainWindow::narrowWindowKeepsEveryControlInside_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("commandRows");
    QTest::addColumn<int>("settingsLines");
    QTest::newRow("as designed") << 688 << 1 << 1;
    // With 全面识别 beside 去重 the settings row needs more than the
    // command bar: below the bar's width the keyword file's box has a line
    // of its own.
    QTest::newRow("the last button's edge") << 559 << 1 << 2;
    QTest::newRow("one pixel short of it") << 558 << 2 << 2;
    QTest::newRow("1024 x 768 at scale 2") << 504 << 2 << 2;
    QTest::newRow("800 x 600 at scale 2") << 392 << 2 << 2;
    QTest::newRow("narrower than its minimum") << 1 << 2 << 2;
}

void TestMainWindow::narrowWindowKeepsEveryControlInside()
{
    QFETCH(int, width);
    QFETCH(int, commandRows);
    QFETCH(int, settingsLines);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(width, 300);
    const int shown = window->width(); // no narrower than its minimum
    QTRY_COMPARE(window->commandBar->height(), 30 * commandRows);
    QTRY_COMPARE(window->settingsRow->height(), 28 * settingsLines);
    // The window lays itself out again once the rows have changed.
    QTRY_COMPARE(window->settingsRow->y(), window->commandBar->geometry().bottom() + 1);

    QList<QWidget *> controls;
    for (QToolButton *b : window->commandBar->findChildren<QToolButton *>())
        controls.append(b);
    for (QWidget *w : window->settingsRow->findChildren<QWidget *>())
        if (w->parentWidget() == window->settingsRow)
            controls.append(w);
    QCOMPARE(controls.size(), 10 + 9);
    QList<QRect> places;
    for (QWidget *c : controls) {
        QVERIFY2(c->isVisible(), qPrintable(c->objectName()));
        const QRect place(c->mapTo(window.get(), QPoint(0, 0)), c->size());
        QVERIFY2(window->rect().contains(place), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in a window %6 wide")
                                                                 .arg(c->objectName()).arg(place.x()).arg(place.y())
                                                                 .arg(place.width()).arg(place.height()).arg(shown)));
        // The buttons keep their designed 55 × 23; the row's controls never
        // get less than they need.
        if (c->parentWidget() == window->settingsRow)
            QVERIFY2(place.width() >= c->minimumSizeHint().width(), qPrintable(c->objectName()));
        for (const QRect &other : places)
            QVERIFY2(!other.intersects(place), qPrintable(QStringLiteral("%1 (%2) at %3,%4 %5x%6 over %7,%8 %9x%10")
                                                              .arg(c->objectName(), QString::fromLatin1(c->metaObject()->className()))
                                                              .arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())
                                                              .arg(other.x()).arg(other.y()).arg(other.width()).arg(other.height())));
        places.append(place);
    }
}

void TestMainWindow::resultListColumn()
{
    NumberListView *list = window->resultList;
    // The view shows the model's rows through the order they are shown in.
    QCOMPARE(list->model(), window->resultOrder);
    QCOMPARE(window->resultOrder->sourceModel(), window->resultModel);
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("手机号码列表"));
    QVERIFY(!list->header()->isHidden());
    // Beside the numbers, their homes where the build has the library: the
    // numbers keep the room of their digits and the list widens.
    const bool homes = NumberHome::available();
    const int numberWidth = homes ? 100 : 175;
    const int homeWidth = homes ? 150 : 0;
    const int carrierWidth = homes ? 84 : 0;
    QCOMPARE(list->model()->columnCount(), homes ? 3 : 1);
    QCOMPARE(list->width(), 2 + numberWidth + homeWidth + carrierWidth);
    QCOMPARE(list->columnWidth(0), numberWidth);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    window->resultModel->appendNumber(QByteArrayLiteral("13900000001"));
    QVERIFY(!(window->resultModel->flags(window->resultModel->index(0)) & Qt::ItemIsEditable));
    // Rows start at the left edge: no tree decoration, the full column for the digits.
    QCOMPARE(list->visualRect(window->resultOrder->index(0, 0)).left(), 0);
    QCOMPARE(list->visualRect(window->resultOrder->index(0, 0)).width(), numberWidth);
    if (homes) {
        QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("归属地"));
        QCOMPARE(list->visualRect(window->resultOrder->index(0, 1)).left(), numberWidth);
        QCOMPARE(list->visualRect(window->resultOrder->index(0, 1)).width(), homeWidth);
        QCOMPARE(list->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("运营商"));
        QCOMPARE(list->visualRect(window->resultOrder->index(0, 2)).left(), numberWidth + homeWidth);
        QCOMPARE(list->visualRect(window->resultOrder->index(0, 2)).width(), carrierWidth);
    }
}

void TestMainWindow::statusPanels()
{
    StatusPanels *bar = window->statusBar;
    QCOMPARE(bar->height(), 19);
    QCOMPARE(bar->panelCount(), 7);
    // Only the first six of the seven panels have a fixed width; the last one is checked against
    // the bar's edge further down.
    const QList<int> widths{39, 50, 39, 50, 39, 50};
    for (int i = 0; i < widths.size(); ++i) {
        QCOMPARE(bar->panelRect(i).width(), widths[i]);
        // Each panel starts where the widths before it end, with no gap: panel 3 starts at 39 + 50
        // + 39 = 128.
        QCOMPARE(bar->panelRect(i).left(), std::accumulate(widths.begin(), widths.begin() + i, 0));
    }
    // Panels 0, 2 and 4 hold captions, and the value panels 1, 3 and 5 next to them start out
    // empty.
    const QStringList texts{QStringLiteral("总数："), QString(), QStringLiteral("进程："), QString(),
                            QStringLiteral("手机："), QString(), makerContactLine()};
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(window->panelText(i), texts[i]);
    // Without this, an empty contact line would still match an empty last panel above.
    QVERIFY(!makerContactLine().isEmpty());

    // The last panel reaches the bar's right edge, whatever the width.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // QRect::right() is the last pixel inside the rectangle, hence the minus one.
    QCOMPARE(bar->panelRect(6).right(), bar->width() - 1);
    window->resize(window->width() + 60, window->height());
    QTRY_COMPARE(bar->panelRect(6).right(), bar->width() - 1);

    window->setPanelText(6, QStringLiteral("正在搜索"));
    QCOMPARE(window->panelText(6), QStringLiteral("正在搜索"));
}

void TestMainWindow::captionFontSizeAndTimer()
{
    QCOMPARE(window->windowTitle(),
             QStringLiteral("『Harvelo』 V2.9 — 【") + makerContactLine() + QStringLiteral("】"));
    QCOMPARE(window->size(), QSize(688, 504));
    // pixelSize() gives -1 for a font set in points, so this also shows that the size was set in
    // pixels and does not vary with the screen's resolution.
    QCOMPARE(window->font().pixelSize(), 12);
    QCOMPARE(window->font().families().value(0), QStringLiteral("宋体"));
    QCOMPARE(window->resultList->font().pixelSize(), 12);
    // For a window, focusWidget() names the child that will have the focus once the window is
    // active, so it can be checked without showing it.
    QCOMPARE(window->focusWidget(), window->resultList);
    // The tooltip palette belongs to the whole application, not to this window.
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0x00, 0xFF, 0x00));
    QVERIFY(!window->windowIcon().isNull());

    QVERIFY(!window->session->pacingTimer().isActive());
    // In milliseconds. This is the value before any run, and it does not match the 5 that speedBox
    // starts with.
    QCOMPARE(window->session->pacingTimer().interval(), 8000);
}

void TestMainWindow::closing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("byExitButton");
    QTest::addColumn<bool>("closes");

    QTest::newRow("exit button, no") << int(Answer::No) << true << false;
    QTest::newRow("exit button, yes") << int(Answer::Yes) << true << true;
    // Dismissing the question counts as a yes; only an explicit No keeps the window open.
    QTest::newRow("exit button, question closed") << int(Answer::Closed) << true << true;
    QTest::newRow("close box, no") << int(Answer::No) << false << false;
    QTest::newRow("close box, yes") << int(Answer::Yes) << false << true;
    QTest::newRow("close box, question closed") << int(Answer::Closed) << false << true;
}

void TestMainWindow::closing()
{
    QFETCH(int, answer);
    QFETCH(bool, byExitButton);
    QFETCH(bool, closes);

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->session->pacingTimer().start(1000); // a run in progress is not touched by a No
    answerWith(Answer{Answer::Button(answer), {}, {}});
    if (byExitButton)
        window->exitButton->click();
    else
        window->close();

    // Exactly one question, whichever way the window is closed: the exit button must not ask and
    // then have the close event ask again.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, Request::Confirmation);
    QCOMPARE(requests[0].text, QStringLiteral("确认退出Harvelo吗?"));
    QCOMPARE(window->isVisible(), !closes);
    // A No leaves the run ticking; a close lets no further tick read or save.
    QCOMPARE(window->session->pacingTimer().isActive(), !closes);
}

void TestMainWindow::listingAppendsRowsInPageOrder()
{
    // With suppression on, three different numbers still give three rows.
    window->dedupeBox->setChecked(true);
    // The lines cover a number right after Chinese text in ANSI bytes, a line with no number, two
    // numbers on one line and an empty line. Only the three numbers become rows, in reading order.
    listPage({Ansi::fromUnicode(u"联系电话：13900000001"), QByteArrayLiteral("no digits here"),
              QByteArrayLiteral("13900000002 15800000003"), QByteArray()});
    const QList<QByteArray> expected{"13900000001", "13900000002", "15800000003"};
    QCOMPARE(window->resultModel->numbers(), expected);
    QCOMPARE(window->resultModel->rowCount(), 3);
    QCOMPARE(window->resultModel->index(2).data().toString(), QStringLiteral("15800000003"));
    QCOMPARE(window->run().FoundCount, 3);
    QCOMPARE(window->panelText(5), QStringLiteral("3"));

    // The next page appends to the same list and count.
    listPage({QByteArrayLiteral("18600000004")});
    QCOMPARE(window->resultModel->count(), 4);
    QCOMPARE(window->run().FoundCount, 4);
    QCOMPARE(window->panelText(5), QStringLiteral("4"));
}

void TestMainWindow::listingWithDuplicateSuppression_data()
{
    QTest::addColumn<bool>("firstPageSuppresses");
    QTest::addColumn<bool>("secondPageSuppresses");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("remembered");

    // Each page holds the same number twice.
    QTest::newRow("on, on: listed once") << true << true << 1 << 1;
    QTest::newRow("off, off: every repeat listed, nothing remembered") << false << false << 4 << 0;
    // The box decides whether a number is remembered, but numbers already in SeenNumbers are
    // dropped even with the box off, so the second page adds nothing.
    QTest::newRow("on, then off: remembered numbers stay suppressed") << true << false << 1 << 1;
    // The first page adds two rows and remembers nothing; the second lists the number once,
    // remembers it and drops the repeat: 2 + 1 = 3 rows.
    QTest::newRow("off, then on: listed on both pages") << false << true << 3 << 1;
}

void TestMainWindow::listingWithDuplicateSuppression()
{
    QFETCH(bool, firstPageSuppresses);
    QFETCH(bool, secondPageSuppresses);
    QFETCH(int, rows);
    QFETCH(int, remembered);

    const QList<QByteArray> page{QByteArrayLiteral("13900000001 13900000001")};
    window->dedupeBox->setChecked(firstPageSuppresses);
    listPage(page);
    window->dedupeBox->setChecked(secondPageSuppresses);
    listPage(page);

    QCOMPARE(window->resultModel->count(), rows);
    QCOMPARE(window->run().FoundCount, rows);
    QCOMPARE(window->panelText(5), QString::number(rows));
    QCOMPARE(window->run().SeenNumbers.size(), remembered);
    for (const QByteArray &number : window->resultModel->numbers())
        QCOMPARE(number, QByteArrayLiteral("13900000001"));
}

void TestMainWindow::emptyPageLeavesCountUntouched()
{
    // The 7 is a marker that does not match the new window's count, so any rewrite of the panel
    // would replace it.
    window->setPanelText(5, QStringLiteral("7"));
    listPage({});
    QCOMPARE(window->panelText(5), QStringLiteral("7"));
    QCOMPARE(window->resultModel->count(), 0);

    // A page without numbers rewrites nothing either.
    listPage({QByteArrayLiteral("nothing to see")});
    QCOMPARE(window->panelText(5), QStringLiteral("7"));
}

void TestMainWindow::listingScrollsToTheNewestRow()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QList<QByteArray> lines;
    for (int i = 0; i < 300; ++i)
        lines.append(QByteArrayLiteral("139") + QByteArray::number(10000000 + i));
    listPage(lines);
    QCOMPARE(window->resultModel->count(), 300);
    NumberListView *list = window->resultList;
    QVERIFY(list->updatesEnabled());
    QTRY_VERIFY(list->verticalScrollBar()->value() > 0);
    const QRect last = list->visualRect(window->resultOrder->index(299, 0));
    QVERIFY(list->viewport()->rect().intersects(last));
}

void TestMainWindow::saveWritesNumbersWithCrLf()
{
    window->dedupeBox->setChecked(false);
    listPage({QByteArrayLiteral("13900000001 15800000002"), QByteArrayLiteral("13900000001")});
    const QString path = dir->filePath(QStringLiteral("结果.txt"));
    QFile old(path); // an existing file is replaced, not appended to
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content that is longer than the new one\r\n");
    old.close();

    answerWith(Answer{Answer::Ok, {}, {path}});
    window->saveButton->click();
    // Written aside; the button comes back once it is.
    QTRY_VERIFY(window->saveButton->isEnabled());

    QCOMPARE(requests.size(), 1);
    const Request &r = requests[0];
    QCOMPARE(r.kind, Request::SaveFile);
    QCOMPARE(r.title, QStringLiteral("搜索结果保存为"));
    QCOMPARE(r.defaultSuffix, QStringLiteral("txt"));
    QCOMPARE(r.filter, QStringLiteral("Text files(*.txt)|*.txt|CSV 文件(*.csv)|*.csv|Excel 工作簿(*.xlsx)|*.xlsx|"
                                      "All files(*.*)|*.*"));

    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArrayLiteral("13900000001\r\n15800000002\r\n13900000001\r\n"));
}

void TestMainWindow::saveCancelledWritesNothing()
{
    listPage({QByteArrayLiteral("13900000001")});
    answerWith(Answer{Answer::Cancel, {}, {}});
    window->saveButton->click();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, Request::SaveFile);
    // The folder has no files at all, so a cancelled save leaves no empty file behind either.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList());
}

void TestMainWindow::saveToUnwritablePlaceShowsError()
{
    listPage({QByteArrayLiteral("13900000001")});
    const QString path = dir->filePath(QStringLiteral("missing/out.txt"));
    answerWith(Answer{Answer::Ok, {}, {path}});
    window->saveButton->click();
    QTRY_VERIFY(window->saveButton->isEnabled());

    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[1].kind, Request::Error);
    QCOMPARE(requests[1].title, QStringLiteral("『Harvelo』 V2.9"));
    QCOMPARE(requests[1].text, QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path) + QLatin1Char('.'));
    QVERIFY(!QFile::exists(path));
    // The window runs on.
    QCOMPARE(window->resultModel->count(), 1);
}

// The journal and the settings file lie in the folder the dialog opens in,
// and look like lists: saved over, the journal would lose where each number
// was found (the next start would restore bare numbers) and the settings
// file every key.
void TestMainWindow::saveOverTheProgramsOwnFilesIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("the journal") << QStringLiteral("harvelo-journal.txt") << QStringLiteral("是本程序的号码日志文件，不能用来保存搜索结果，请另选文件名");
    QTest::newRow("the settings file") << QStringLiteral("harvelo.ini") << QStringLiteral("是本程序的设置文件，不能用来保存搜索结果，请另选文件名");
    QTest::newRow("the journal by another spelling")
        << QStringLiteral("sub/../harvelo-journal.txt") << QStringLiteral("是本程序的号码日志文件，不能用来保存搜索结果，请另选文件名");
}

void TestMainWindow::saveOverTheProgramsOwnFilesIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("sub")));
    listPage({QByteArrayLiteral("13900000001")});
    const QString path = dir->filePath(name);
    const QString own = QFileInfo(path).absoluteFilePath();
    const QByteArray before = "13900000001\t\xb9\xe3\xd6\xdd\t1\t/s?wd=x\t2027-01-02 10:00:00\r\n";
    {
        QFile f(own);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
    }
    answerWith(Answer{Answer::Ok, {}, {path}});
    window->saveButton->click();

    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[1].kind, Request::Error);
    QCOMPARE(requests[1].text, QDir::toNativeSeparators(path) + QLatin1Char(' ') + refusal + QLatin1Char('.'));
    QFile f(own);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// A folder that takes no new files, the file in it the user's own: 保存
// writes over it in place instead of refusing it.
void TestMainWindow::saveInAFolderClosedToNewFiles()
{
#ifdef HARVELO_CAN_REFUSE_NEW_FILES
    listPage({QByteArrayLiteral("13900000001")});
    QTemporaryDir closed;
    QVERIFY(closed.isValid());
    const QString path = closed.filePath(QStringLiteral("out.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("an older and longer list\r\n") > 0);
    old.close();
    answerWith(Answer{Answer::Ok, {}, {path}});
    {
        const NewFileRefusal refusal(closed.path());
        window->saveButton->click();
        QTRY_VERIFY(window->saveButton->isEnabled());
    }
    QCOMPARE(requests.size(), 1);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArrayLiteral("13900000001\r\n"));
    QCOMPARE(QDir(closed.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.txt")});
#else
    QSKIP("needs the C library's open64 to stand in for");
#endif
}

// A pipe, a device, a socket or a folder chosen as the file to save to:
// refused before anything is written, in every format, and left as it was
// (a new file would have taken the pipe's or the device's place).
void TestMainWindow::saveRefusesAnOutputThatIsNoPlainFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    for (const char *kind : {"fifo", "device", "socket", "folder"}) {
        QTest::addRow("a %s, as text", kind) << QString::fromLatin1(kind) << QStringLiteral("out.txt");
        QTest::addRow("a %s, as CSV", kind) << QString::fromLatin1(kind) << QStringLiteral("out.csv");
        QTest::addRow("a %s, as a workbook", kind) << QString::fromLatin1(kind) << QStringLiteral("out.xlsx");
    }
}

void TestMainWindow::saveRefusesAnOutputThatIsNoPlainFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    listPage({QByteArrayLiteral("13900000001")});
    const QString path = dir->filePath(kind + QLatin1Char('-') + name);
    if (!makeSpecialFile(path, kind))
        QSKIP("this system refuses to make it here (a device node needs root)");
    const mode_t type = fileType(path);
    // A pipe's reader would get what was written into it.
    const int reader = kind == QLatin1String("fifo") ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK) : -1;
    answerWith(Answer{Answer::Ok, {}, {path}});
    window->saveButton->click();

    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[1].kind, Request::Error);
    QCOMPARE(requests[1].text, QDir::toNativeSeparators(path) + QStringLiteral(" 不是普通文件，不能写入."));
    QCOMPARE(fileType(path), type);
    if (reader >= 0) {
        char byte;
        QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
        ::close(reader);
    }
    // Nothing was left beside it either.
    QCOMPARE(QDir(dir->path()).entryList({kind + QStringLiteral("-*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList{QFileInfo(path).fileName()});
    QCOMPARE(window->resultModel->count(), 1);
    ::unlink(QFile::encodeName(path).constData());
    ::rmdir(QFile::encodeName(path).constData());
}

// 保存 writes on a thread of its own, from a copy of the rows as they were
// when it began: the window answers and the run may list more meanwhile.
void TestMainWindow::saveIsWrittenAsideAndSaidWhenDone()
{
    window->dedupeBox->setChecked(false);
    listPage({QByteArrayLiteral("13900000001 15800000002")});
    QVERIFY(!window->files->listSaved());
    const QString path = dir->filePath(QStringLiteral("结果.xlsx"));
    QSignalSpy saved(window->files, &FileCommands::resultsSaved);
    QSignalSpy failed(window->files, &FileCommands::saveFailed);

    // The writer held back until the test lets it go: the pool's one thread busy.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore hold;
    QSemaphore holding;
    pool->start([&] {
        holding.release();
        hold.acquire();
    });
    holding.acquire();

    answerWith(Answer{Answer::Ok, {}, {path}});
    window->saveButton->click();
    QVERIFY(window->files->isSaving());
    QVERIFY(!window->saveButton->isEnabled());
    QCOMPARE(window->panelText(6), QStringLiteral("正在保存 2 个号码..."));
    // Meanwhile the window lists a page, and a second 保存 is told to wait.
    listPage({QByteArrayLiteral("13700000003")});
    QCOMPARE(window->resultModel->count(), 3);
    requests.clear();
    QVERIFY(!window->files->saveResults());
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, Request::Information);
    QCOMPARE(requests[0].text, QStringLiteral("上一次保存还在写入文件，请等它完成后再保存"));
    QVERIFY(!QFile::exists(path));

    hold.release();
    QTRY_COMPARE(saved.size(), 1);
    pool->setMaxThreadCount(threads);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(saved[0][0].toString(), path);
    QCOMPARE(saved[0][1].value<qsizetype>(), qsizetype(2));
    QVERIFY(window->saveButton->isEnabled());
    QCOMPARE(window->panelText(6), QStringLiteral("已保存 2 个号码：%1").arg(QDir::toNativeSeparators(path)));
    QFile workbook(path);
    QVERIFY(workbook.open(QIODevice::ReadOnly));
    QCOMPARE(workbook.read(2), QByteArray("PK")); // a zip, as workbooks are
    // The number listed after 保存 began is not in the file: the list is not saved.
    QVERIFY(!window->files->listSaved());

    // Saved again, the list is; the next number makes it unsaved again.
    window->saveButton->click();
    QTRY_COMPARE(saved.size(), 2);
    QCOMPARE(saved[1][1].value<qsizetype>(), qsizetype(3));
    QVERIFY(window->files->listSaved());
    listPage({QByteArrayLiteral("13700000004")});
    QVERIFY(!window->files->listSaved());
    window->resultModel->clear();
    QVERIFY(window->files->listSaved()); // nothing in it to lose
}

void TestMainWindow::saveThatFailsIsSaidAndLeavesTheListUnsaved()
{
    listPage({QByteArrayLiteral("13900000001")});
    QSignalSpy saved(window->files, &FileCommands::resultsSaved);
    QSignalSpy failed(window->files, &FileCommands::saveFailed);
    const QString path = dir->filePath(QStringLiteral("missing/out.xlsx"));
    answerWith(Answer{Answer::Ok, {}, {path}});
    window->saveButton->click();
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(saved.size(), 0);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[1].kind, Request::Error);
    QCOMPARE(requests[1].text, QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path) + QLatin1Char('.'));
    QCOMPARE(window->panelText(6), QStringLiteral("保存失败"));
    QVERIFY(window->saveButton->isEnabled());
    QVERIFY(!window->files->listSaved());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
