// The result list's 归属地 column in the real window: filled as numbers are
// listed, hidden and shown from the header's menu with the choice kept in
// the settings file (and no other key touched), sorted by a header click
// without changing what 保存 writes, and the province summary.
#include "app/FileCommands.h"
#include "app/HomeCellDelegate.h"
#include "app/HomeCommands.h"
#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "app/NumberListOrder.h"
#include "app/NumberListView.h"
#include "app/ProvinceChartDialog.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "search/NumberHome.h"
#include "search/NumberScan.h"
#include "search/SearchSession.h"
#include "support/ScriptedBrowser.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>
#include <QTimer>
#include <QToolButton>

#include <memory>

using Dialogs::Answer;
using Dialogs::Request;

namespace {
QByteArray gbk(const QString &text)
{
    return Ansi::fromUnicode(text);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Opens a context menu on the widget and, once it is up, triggers the
// action that `pick` finds in it.
void chooseFromContextMenu(QWidget *target, QPoint at, std::function<QAction *(QMenu *)> pick, bool &chosen)
{
    chosen = false;
    QTimer::singleShot(0, target, [pick, &chosen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (QAction *action = pick(menu)) {
            chosen = true;
            action->trigger();
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
}
// Two columns of one row whose home is "known" only once the test says so,
// without telling any view: as when the model learns homes aside.
class LearningModel : public QAbstractTableModel
{
public:
    int id = -1;
    bool learnt = false;
    int asked = 0;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? QStringLiteral("13800138000")
                                       : Ansi::toUnicode(NumberHome::shared().description(id));
        if (role == NumberListModel::KnownHomeIdRole)
            return learnt ? id : -1;
        if (role == NumberListModel::HomeIdRole) {
            ++const_cast<LearningModel *>(this)->asked;
            return id;
        }
        return {};
    }
};

// Counts what is painted on a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// What the display shows of a widget: not what it would paint if asked now.
QImage onScreen(QWidget *widget)
{
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    return widget->screen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
} // namespace

class TestHomeColumn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void eachListedNumberShowsItsHome();
    void homeCellsLookAsTheStyleDrawsThem_data();
    void homeCellsLookAsTheStyleDrawsThem();
    void aCellDrawnBeforeItsHomeIsLearntIsDrawnAgainSoon_data();
    void aCellDrawnBeforeItsHomeIsLearntIsDrawnAgainSoon();
    void closingTheListStopsLearningItsHomes();
    void everyRowsHomeIsLearntWhateverArrivesMeanwhile();
    void headerMenuHidesTheColumnAndTheSettingsFileKeepsIt();
    void aChoiceTheSettingsFileCannotTakeIsReported();
    void sortingByHomeLeavesSaveInTheOrderFound();
    void aLongListIsSortedAsideWithWhatArrivesMeanwhile_data();
    void aLongListIsSortedAsideWithWhatArrivesMeanwhile();
    void eachNumberShowsItsSegmentsCarrierAndSortsByIt();
    void provinceSummaryAtTheEndOfARunAndFromTheMenu();
    void tickedProvincesAreSavedAloneInTheOrderFound_data();
    void tickedProvincesAreSavedAloneInTheOrderFound();
    void provinceSummaryFitsTheScreenAndFollowsTheList();

private:
    void open()
    {
        window = std::make_unique<MainWindow>(scriptedEnvironment(browser, dir->path()));
        window->run().MobilePrefixes = standardMobilePrefixes();
    }
    void listPage(const QList<QByteArray> &lines)
    {
        window->run().PageLines = lines;
        window->session->listPageNumbers();
    }
    QString shownHome(int row) const
    {
        return window->resultList->model()->index(row, NumberListModel::HomeColumn).data().toString();
    }
    // The rows as shown, as model rows.
    QList<int> shownRows() const
    {
        QList<int> rows;
        for (int row = 0; row < window->resultOrder->rowCount(); ++row)
            rows.append(window->resultOrder->mapToSource(window->resultOrder->index(row, 0)).row());
        return rows;
    }
    // The model's rows sorted as the list should show them: by the number
    // or by the home's GBK bytes, equal ones in the order found.
    QList<int> expectedRows(int column, Qt::SortOrder order) const
    {
        QList<int> rows(window->resultModel->count());
        std::iota(rows.begin(), rows.end(), 0);
        QList<QByteArray> keys;
        for (int row : rows) {
            const QByteArray number = window->resultModel->numberAt(row);
            keys.append(column == NumberListModel::HomeColumn ? NumberHome::shared().describe(number) : number);
        }
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return order == Qt::AscendingOrder ? keys[a] < keys[b] : keys[b] < keys[a];
        });
        return rows;
    }
    QString shownNumber(int row) const
    {
        return window->resultList->model()->index(row, NumberListModel::NumberColumn).data().toString();
    }
    void toggleHomeColumnFromHeader() { toggleColumnFromHeader(QStringLiteral("归属地")); }
    void toggleColumnFromHeader(const QString &caption)
    {
        QHeaderView *header = window->resultList->header();
        bool chosen = false;
        chooseFromContextMenu(
            header->viewport(), QPoint(10, header->height() / 2),
            [caption](QMenu *menu) -> QAction * {
                for (QAction *action : menu->actions())
                    if (action->text() == caption)
                        return action;
                return nullptr;
            },
            chosen);
        QVERIFY(chosen);
    }
    QString settingsPath() const { return dir->filePath(QStringLiteral("harvelo.ini")); }

    std::unique_ptr<QTemporaryDir> dir;
    ScriptedBrowser *browser = nullptr;
    std::unique_ptr<MainWindow> window;
};

void TestHomeColumn::initTestCase()
{
    if (!NumberHome::available())
        QSKIP("built without libphonenumber: the list has no 归属地 column");
}

void TestHomeColumn::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    Dialogs::setHook([](const Request &) { return Answer{Answer::Yes, {}, {}}; });
    open();
}

void TestHomeColumn::cleanup()
{
    Dialogs::setHook([](const Request &) { return Answer{Answer::Yes, {}, {}}; });
    window.reset();
    Dialogs::setHook({});
}

void TestHomeColumn::eachListedNumberShowsItsHome()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(window->resultList->isColumnShown(NumberListModel::HomeColumn));
    // A number the library calls not valid keeps its place among the others.
    listPage({QByteArrayLiteral("13800138000 14012345678"), QByteArrayLiteral("13912345678 17012345678")});
    QCOMPARE(window->resultModel->count(), 4);
    const QStringList numbers{u"13800138000"_qs, u"14012345678"_qs, u"13912345678"_qs, u"17012345678"_qs};
    const QStringList homes{u"北京市"_qs, u"号段未分配"_qs, u"江苏省常州市"_qs, u"中国"_qs};
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(shownNumber(row), numbers[row]);
        QCOMPARE(shownHome(row), homes[row]);
    }
    // Both columns are painted, side by side, on the same row.
    const QRect number = window->resultList->visualRect(window->resultOrder->index(1, 0));
    const QRect home = window->resultList->visualRect(window->resultOrder->index(1, 1));
    QCOMPARE(home.top(), number.top());
    QCOMPARE(home.left(), number.right() + 1);
    QVERIFY(window->resultList->viewport()->rect().contains(home));
}

void TestHomeColumn::homeCellsLookAsTheStyleDrawsThem_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("selectedRow");
    QTest::newRow("whole texts") << 0 << -1;
    QTest::newRow("a selected row") << 0 << 2;
    QTest::newRow("texts cut to a narrow column") << 40 << 1;
}

void TestHomeColumn::homeCellsLookAsTheStyleDrawsThem()
{
    // The column draws its texts from layouts it keeps; it must look as the
    // style's own drawing of the same cells, pixel for pixel.
    QFETCH(int, width);
    QFETCH(int, selectedRow);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    NumberListView *list = window->resultList;
    listPage({QByteArrayLiteral("13800138000"), QByteArrayLiteral("14012345678"), QByteArrayLiteral("13912345678"),
              QByteArrayLiteral("17012345678"), QByteArrayLiteral("15012345678"), QByteArrayLiteral("18612345678")});
    QCOMPARE(window->resultModel->count(), 6);
    // The homes learnt aside, so that every cell draws its text at once.
    for (int row = 0; row < 6; ++row)
        QTRY_VERIFY(window->resultOrder->index(row, NumberListModel::HomeColumn)
                        .data(NumberListModel::KnownHomeIdRole)
                        .toInt()
                    >= 0);
    // Drawn once at the width it had, so that a narrower column must lay its texts out again.
    list->viewport()->grab();
    if (width > 0)
        list->setColumnWidth(NumberListModel::HomeColumn, width);
    if (selectedRow >= 0)
        list->selectionModel()->select(window->resultOrder->index(selectedRow, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QImage kept = list->viewport()->grab().toImage();
    QAbstractItemDelegate *ours = list->itemDelegateForColumn(NumberListModel::HomeColumn);
    QVERIFY(ours && ours != list->itemDelegate());
    QStyledItemDelegate styles;
    list->setItemDelegateForColumn(NumberListModel::HomeColumn, &styles);
    const QImage drawn = list->viewport()->grab().toImage();
    list->setItemDelegateForColumn(NumberListModel::HomeColumn, ours);
    QCOMPARE(kept.size(), drawn.size());
    if (kept != drawn) {
        kept.save(dir->filePath(QStringLiteral("kept.png")));
        drawn.save(dir->filePath(QStringLiteral("drawn.png")));
        dir->setAutoRemove(false);
        QFAIL(qPrintable(QStringLiteral("the column looks otherwise than the style draws it: %1").arg(dir->path())));
    }
}

void TestHomeColumn::aCellDrawnBeforeItsHomeIsLearntIsDrawnAgainSoon_data()
{
    QTest::addColumn<bool>("learntMeanwhile");
    QTest::newRow("learnt aside meanwhile") << true;
    QTest::newRow("not learnt: asked then") << false;
}

void TestHomeColumn::aCellDrawnBeforeItsHomeIsLearntIsDrawnAgainSoon()
{
    QFETCH(bool, learntMeanwhile);
    LearningModel model;
    model.id = NumberHome::shared().homeId("13912345678");
    QVERIFY(model.id > 0);
    NumberListView view;
    view.setModel(&model);
    view.setColumnWidth(0, 100);
    view.setColumnWidth(1, 150);
    view.resize(300, 120);
    QStyledItemDelegate styles;
    view.setItemDelegateForColumn(1, &styles);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage expected = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    HomeCellDelegate ours(NumberListModel::KnownHomeIdRole, NumberListModel::HomeIdRole);
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    view.setItemDelegateForColumn(1, &ours);
    view.viewport()->update();
    QTRY_VERIFY(counter.paints > 0);
    // Drawn without the home, and nothing asked of the library yet.
    QVERIFY(onScreen(view.viewport()) != expected);
    QCOMPARE(model.asked, 0);
    model.learnt = learntMeanwhile;
    // Nobody tells the view: the cells come back for their homes by themselves.
    QTRY_COMPARE(onScreen(view.viewport()), expected);
    QCOMPARE(model.asked > 0, !learntMeanwhile);
    // Once drawn whole, nothing more is drawn.
    const int paints = counter.paints;
    QTest::qWait(5 * HomeCellDelegate::RedrawDelayMs);
    QCOMPARE(counter.paints, paints);
}

void TestHomeColumn::closingTheListStopsLearningItsHomes()
{
    // A restored list of many rows takes the library seconds to learn; the
    // program's end must not wait for it. The newest rows are learnt first,
    // so the first row's home is the last one learnt.
    NumberHome::shared().preload();
    const QByteArray first = QByteArrayLiteral("13500010000");
    QCOMPARE(NumberHome::shared().knownHomeId(first), -1);
    QList<QByteArray> numbers{first};
    QRandomGenerator random(7);
    while (numbers.size() < 200000) {
        const QByteArray number = QByteArray::number(15000000000LL + qint64(random.bounded(1000000000)));
        numbers.append(number);
    }
    {
        NumberListModel model;
        model.appendNumbers(numbers);
    }
    QCOMPARE(NumberHome::shared().knownHomeId(first), -1);
}

void TestHomeColumn::everyRowsHomeIsLearntWhateverArrivesMeanwhile()
{
    // The learning holds a batch of rows at a time and takes the next from
    // the model: pages that arrive while it works, pages of one number, and
    // a list emptied halfway all end with every row's home known.
    NumberHome::shared().preload();
    QRandomGenerator random(11);
    const auto page = [&](int size) {
        QList<QByteArray> numbers;
        for (int i = 0; i < size; ++i)
            numbers.append(QByteArray::number(17000000000LL + qint64(random.bounded(1000000000))));
        return numbers;
    };
    NumberListModel model;
    for (int i = 0; i < 500; ++i)
        model.appendNumbers(page(10));
    model.clear();
    for (int i = 0; i < 2000; ++i)
        model.appendNumbers(page(i % 3 == 0 ? 1 : 10));
    for (int i = 0; i < 20; ++i)
        model.appendNumber(page(1).first());
    model.appendNumbers(page(30000));
    const auto unknown = [&] {
        int rows = 0;
        for (int row = 0; row < model.count(); ++row)
            rows += NumberHome::shared().knownHomeId(model.numberView(row)) < 0;
        return rows;
    };
    QTRY_COMPARE_WITH_TIMEOUT(unknown(), 0, 30000);
}

void TestHomeColumn::headerMenuHidesTheColumnAndTheSettingsFileKeepsIt()
{
    // A settings file of the user's own, with a key this program does not know.
    const QByteArray before = "[config]\r\nfilename=" + gbk(u"D:\\关键词.txt"_qs) + "\r\nspeed=9\r\nmine=keep me\r\n";
    writeAll(settingsPath(), before);
    window.reset();
    open();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    NumberListView *list = window->resultList;
    QVERIFY(list->isColumnShown(NumberListModel::HomeColumn)); // shown where the file says nothing
    const int wide = list->width();

    QVERIFY(list->isColumnShown(NumberListModel::CarrierColumn));

    toggleHomeColumnFromHeader();
    QVERIFY(!list->isColumnShown(NumberListModel::HomeColumn));
    // The carriers stay beside the numbers, the list narrower by the homes.
    QVERIFY(list->isColumnShown(NumberListModel::CarrierColumn));
    QCOMPARE(list->width(), wide - 150);
    QCOMPARE(readAll(settingsPath()), before + "guishudi=0\r\n");
    toggleColumnFromHeader(QStringLiteral("运营商"));
    QVERIFY(!list->isColumnShown(NumberListModel::CarrierColumn));
    // Both hidden, the list is the numbers' column alone, as wide as ever.
    QCOMPARE(list->width(), 177);
    QCOMPARE(list->columnWidth(NumberListModel::NumberColumn), 175);
    QCOMPARE(readAll(settingsPath()), before + "guishudi=0\r\nyunyingshang=0\r\n");

    // The next start shows the list as it was left.
    window.reset();
    open();
    QVERIFY(!window->resultList->isColumnShown(NumberListModel::HomeColumn));
    QVERIFY(!window->resultList->isColumnShown(NumberListModel::CarrierColumn));
    QCOMPARE(window->resultList->width(), 177);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    toggleHomeColumnFromHeader();
    toggleColumnFromHeader(QStringLiteral("运营商"));
    QVERIFY(window->resultList->isColumnShown(NumberListModel::HomeColumn));
    QVERIFY(window->resultList->isColumnShown(NumberListModel::CarrierColumn));
    QCOMPARE(window->resultList->width(), wide);
    QCOMPARE(readAll(settingsPath()), before + "guishudi=1\r\nyunyingshang=1\r\n");

    // 进程 writes its six keys and leaves the column's key alone.
    window->files->saveProgress();
    const QByteArray saved = readAll(settingsPath());
    QVERIFY2(saved.contains("guishudi=1\r\n"), saved.constData());
    QVERIFY2(saved.contains("mine=keep me\r\n"), saved.constData());
}

void TestHomeColumn::aChoiceTheSettingsFileCannotTakeIsReported()
{
    // A folder where the settings file should be: nothing can be written there.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("harvelo.ini")));
    window.reset();
    QList<Request> requests;
    Dialogs::setHook([&requests](const Request &r) {
        requests.append(r);
        return Answer{Answer::Ok, {}, {}};
    });
    open();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(window->resultList->isColumnShown(NumberListModel::HomeColumn));
    requests.clear();

    toggleHomeColumnFromHeader();
    // The list does as asked; the box says the choice was not kept.
    QVERIFY(!window->resultList->isColumnShown(NumberListModel::HomeColumn));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].kind, Request::Error);
    QVERIFY2(requests[0].text.startsWith(QStringLiteral("Unable to write to ")), qPrintable(requests[0].text));
    QVERIFY(QFileInfo(settingsPath()).isDir());
}

void TestHomeColumn::eachNumberShowsItsSegmentsCarrierAndSortsByIt()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->dedupeBox->setChecked(false);
    listPage({"17012345678", "13312345678", "14512345678", "13912345678", "15412345678", "13012345678",
              "13812345678"});
    QCOMPARE(window->resultModel->count(), 7);
    NumberListView *list = window->resultList;
    QVERIFY(list->isColumnShown(NumberListModel::CarrierColumn));
    QAbstractItemModel *shown = list->model();
    const auto carrierAt = [shown](int row) -> QString {
        return shown->index(row, NumberListModel::NumberColumn).data().toString() + u' '
               + shown->index(row, NumberListModel::CarrierColumn).data().toString();
    };
    QCOMPARE(carrierAt(0), u"17012345678 虚拟运营商"_qs);
    QCOMPARE(carrierAt(2), u"14512345678 中国联通"_qs);
    QCOMPARE(carrierAt(4), u"15412345678 号段未分配"_qs);
    // The cells are drawn beside the homes, on the same row.
    const QRect home = list->visualRect(shown->index(1, NumberListModel::HomeColumn));
    const QRect carrier = list->visualRect(shown->index(1, NumberListModel::CarrierColumn));
    QCOMPARE(carrier.top(), home.top());
    QCOMPARE(carrier.left(), home.right() + 1);
    QVERIFY(list->viewport()->rect().contains(carrier));
    // The header says whose carrier it is.
    const QString tip = shown->headerData(NumberListModel::CarrierColumn, Qt::Horizontal, Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(u"原运营商"_qs) && tip.contains(u"携号转网"_qs), qPrintable(tip));

    // Sorted by carrier: 移动, 联通, 电信, the resellers, the unassigned
    // last; one carrier's numbers in the order found.
    QHeaderView *header = list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(NumberListModel::CarrierColumn) + 20, header->height() / 2));
    QVERIFY(window->resultOrder->isSorted());
    QStringList order;
    for (int row = 0; row < 7; ++row)
        order.append(carrierAt(row));
    QCOMPARE(order, (QStringList{u"13912345678 中国移动"_qs, u"13812345678 中国移动"_qs, u"14512345678 中国联通"_qs,
                                 u"13012345678 中国联通"_qs, u"13312345678 中国电信"_qs, u"17012345678 虚拟运营商"_qs,
                                 u"15412345678 号段未分配"_qs}));
    // A page listed into the sorted list takes its place among them.
    listPage({"13112345678"});
    QCOMPARE(carrierAt(4), u"13112345678 中国联通"_qs);
}

void TestHomeColumn::sortingByHomeLeavesSaveInTheOrderFound()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->dedupeBox->setChecked(false);
    // 江苏 (JB) < 北京 (B1) < 云南 (D4) by GBK bytes: 北京市 first.
    listPage({"13912345678", "13800138000", "15012345678", "13810000000"});
    QCOMPARE(window->resultModel->count(), 4);
    // The row the user is on stays with its number through every sort.
    NumberListView *list = window->resultList;
    list->setCurrentIndex(window->resultOrder->index(0, 0));
    QVERIFY(list->selectionModel()->isRowSelected(0, {}));
    const auto currentNumber = [list] { return list->currentIndex().siblingAtColumn(0).data().toString(); };
    QHeaderView *header = list->header();
    const QPoint homeHeader(header->sectionViewportPosition(NumberListModel::HomeColumn) + 20, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, homeHeader);
    QVERIFY(window->resultOrder->isSorted());
    // The order shows in the column's caption, where a scroll bar cannot
    // cover it (the style's arrow sits at the column's right end).
    const auto caption = [list](int column) { return list->model()->headerData(column, Qt::Horizontal).toString(); };
    QCOMPARE(caption(NumberListModel::HomeColumn), QStringLiteral("归属地 ▲"));
    QCOMPARE(caption(NumberListModel::NumberColumn), QStringLiteral("手机号码列表"));
    QCOMPARE(currentNumber(), u"13912345678"_qs);
    QCOMPARE(list->currentIndex().row(), 2);
    QVERIFY(list->selectionModel()->isRowSelected(2, {}));
    QCOMPARE(window->resultOrder->sortColumn(), int(NumberListModel::HomeColumn));
    // Equal homes stay in the order found.
    QStringList shown;
    for (int row = 0; row < 4; ++row)
        shown.append(shownNumber(row));
    QCOMPARE(shown, (QStringList{u"13800138000"_qs, u"13810000000"_qs, u"13912345678"_qs, u"15012345678"_qs}));

    // A page listed while sorted joins at its place, a repeat after its twin.
    listPage({"13800138000", "14012345678"});
    shown.clear();
    for (int row = 0; row < 6; ++row)
        shown.append(shownNumber(row) + u' ' + shownHome(row));
    QCOMPARE(shown, (QStringList{u"13800138000 北京市"_qs, u"13810000000 北京市"_qs, u"13800138000 北京市"_qs,
                                 u"14012345678 号段未分配"_qs, u"13912345678 江苏省常州市"_qs,
                                 u"15012345678 云南省昭通市"_qs}));
    QCOMPARE(currentNumber(), u"13912345678"_qs);

    // 保存 writes the order found, whatever the list shows.
    const QString path = dir->filePath(QStringLiteral("结果.txt"));
    Dialogs::setHook([path](const Request &) { return Answer{Answer::Ok, {}, {path}}; });
    window->saveButton->click();
    QTRY_VERIFY(window->saveButton->isEnabled());
    QCOMPARE(readAll(path), QByteArray("13912345678\r\n13800138000\r\n15012345678\r\n13810000000\r\n"
                                       "13800138000\r\n14012345678\r\n"));

    // Descending, then the order found again.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, homeHeader);
    QCOMPARE(shownNumber(0), u"15012345678"_qs);
    QCOMPARE(shownNumber(5), u"13800138000"_qs);
    QCOMPARE(caption(NumberListModel::HomeColumn), QStringLiteral("归属地 ▼"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, homeHeader);
    QVERIFY(!window->resultOrder->isSorted());
    QCOMPARE(caption(NumberListModel::HomeColumn), QStringLiteral("归属地"));
    QCOMPARE(list->currentIndex().row(), 0);
    for (int row = 0; row < 6; ++row)
        QCOMPARE(shownNumber(row), Ansi::toUnicode(window->resultModel->numberAt(row)));
}

void TestHomeColumn::aLongListIsSortedAsideWithWhatArrivesMeanwhile_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::newRow("by 归属地") << int(NumberListModel::HomeColumn) << Qt::AscendingOrder;
    QTest::newRow("by 归属地, descending") << int(NumberListModel::HomeColumn) << Qt::DescendingOrder;
    QTest::newRow("by number, descending") << int(NumberListModel::NumberColumn) << Qt::DescendingOrder;
}

void TestHomeColumn::aLongListIsSortedAsideWithWhatArrivesMeanwhile()
{
    // A list too long to sort on the window's thread: the order shown stays
    // until the sorted one is ready, rows listed meanwhile take their
    // places in it, and the rows' homes need not be known beforehand.
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    NumberListModel *model = window->resultModel;
    NumberListOrder *shown = window->resultOrder;
    QRandomGenerator random(23 + column);
    // Few prefixes, so that many rows share a home and a number repeats.
    const auto page = [&](int size, qint64 base, int spread) {
        QList<QByteArray> numbers;
        for (int i = 0; i < size; ++i)
            numbers.append(QByteArray::number(base + qint64(random.bounded(spread)) * 10000 + random.bounded(3)));
        return numbers;
    };
    while (model->count() < NumberListOrder::SortAsideRows + 5000)
        model->appendNumbers(page(100, 13800000000LL + 10000000LL * random.bounded(2), 300));
    const QList<int> before = shownRows();
    // The row the user is on stays with its number.
    window->resultList->setCurrentIndex(shown->index(7, 0));
    const int currentRow = shown->mapToSource(window->resultList->currentIndex()).row();

    window->resultList->header()->setSortIndicator(column, order);
    QVERIFY(shown->isSorting());
    QCOMPARE(shownRows(), before);
    // Rows of prefixes not met before, listed while it sorts.
    model->appendNumbers(page(40, 19900000000LL, 50));
    model->appendNumbers(page(40, 16600000000LL, 50));
    QTRY_VERIFY_WITH_TIMEOUT(!shown->isSorting(), 30000);
    QVERIFY(shown->isSorted());
    QCOMPARE(shown->sortColumn(), column);
    QCOMPARE(shown->sortOrder(), order);
    QVERIFY(shownRows() == expectedRows(column, order));
    QCOMPARE(shown->mapToSource(window->resultList->currentIndex()).row(), currentRow);
    // And pages listed after it, from anywhere: in the table's first case,
    // the first to meet them in this process, homes the sort never ranked.
    model->appendNumbers(page(100, 13000000000LL, 600000));
    model->appendNumbers(page(100, 13000000000LL, 600000));
    QVERIFY(shownRows() == expectedRows(column, order));

    // A newer request overtakes one on its way; so does emptying the list.
    window->resultList->header()->setSortIndicator(NumberListModel::NumberColumn, Qt::AscendingOrder);
    QVERIFY(shown->isSorting());
    window->resultList->header()->setSortIndicator(column, order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    QTRY_VERIFY_WITH_TIMEOUT(!shown->isSorting(), 30000);
    QCOMPARE(shown->sortColumn(), column);
    QVERIFY(shownRows() == expectedRows(column, order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder));
    const int other = column == NumberListModel::HomeColumn ? NumberListModel::NumberColumn : NumberListModel::HomeColumn;
    window->resultList->header()->setSortIndicator(other, Qt::AscendingOrder);
    QVERIFY(shown->isSorting());
    model->clear();
    QVERIFY(!shown->isSorting());
    QCOMPARE(shown->sortColumn(), other);
    model->appendNumbers({"13900000002", "13800138000", "13900000001"});
    QVERIFY(shownRows() == expectedRows(other, Qt::AscendingOrder));
}

void TestHomeColumn::provinceSummaryAtTheEndOfARunAndFromTheMenu()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->dedupeBox->setChecked(false);
    listPage({"13912345678", "13800138000", "15012345678", "13810000000", "14012345678", "17012345678", "13951600000"});
    QVERIFY(!window->homes->provinceChart());
    emit window->session->runFinished();
    ProvinceChartDialog *chart = window->homes->provinceChart();
    QVERIFY(chart);
    QTRY_VERIFY(chart->isVisible());
    QVERIFY(!chart->isModal());
    QCOMPARE(window->resultModel->count(), 7);
    const QList<ProvinceCount> expected{
        {gbk(u"北京市"_qs), 2},         {gbk(u"江苏省"_qs), 2}, {gbk(u"号段未分配"_qs), 1},
        {gbk(u"云南省"_qs), 1},         {gbk(u"中国（省份不详）"_qs), 1},
    };
    QCOMPARE(chart->counts(), expected);

    chart->findChild<QPushButton *>(QStringLiteral("provinceChartCopyButton"))->click();
    QCOMPARE(QApplication::clipboard()->text(),
             u"北京市\t2\r\n江苏省\t2\r\n号段未分配\t1\r\n云南省\t1\r\n中国（省份不详）\t1\r\n合计\t7\r\n"_qs);
    chart->close();

    // From the list's menu, counting what the list holds by then.
    listPage({"15012345678", "15012340000"});
    bool chosen = false;
    chooseFromContextMenu(
        window->resultList->viewport(), QPoint(20, 5),
        [](QMenu *menu) { return menu->findChild<QAction *>(QStringLiteral("provinceChartAction")); }, chosen);
    QVERIFY(chosen);
    QTRY_VERIFY(chart->isVisible());
    QCOMPARE(chart->counts().size(), expected.size());
    QCOMPARE(chart->counts()[0], (ProvinceCount{gbk(u"云南省"_qs), 3}));
}

void TestHomeColumn::tickedProvincesAreSavedAloneInTheOrderFound_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("text") << QStringLiteral("广东浙江.txt");
    QTest::newRow("CSV") << QStringLiteral("广东浙江.csv");
}

void TestHomeColumn::tickedProvincesAreSavedAloneInTheOrderFound()
{
    QFETCH(QString, fileName);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Two pages, so that each row's source is its own page's.
    const QByteArray firstPage("http://www.baidu.com/baidu?word=a&pn=0");
    const QByteArray secondPage("http://www.baidu.com/baidu?word=a&pn=10");
    window->run().PageOffset = 10;
    window->run().PageUrl = firstPage;
    listPage({"13600000000 13912345678", "13805710000 13800138000"});
    window->run().PageOffset = 20;
    window->run().PageUrl = secondPage;
    listPage({"13905740000 13500000000", "14012345678"});
    window->homes->showProvinceChart();
    ProvinceChartDialog *chart = window->homes->provinceChart();
    QTRY_VERIFY(chart->isVisible());
    auto *saveChosen = chart->findChild<QPushButton *>(QStringLiteral("provinceChartSaveChosenButton"));
    QVERIFY(saveChosen);
    QVERIFY(!saveChosen->isEnabled());

    // Ticked with the mouse: 广东省 and 浙江省, twice a row each, and 北京市
    // ticked and unticked again.
    ProvinceBars *bars = chart->bars();
    const auto rowOf = [bars](const QString &province) {
        for (int row = 0; row < bars->counts().size(); ++row)
            if (bars->counts()[row].province == gbk(province))
                return row;
        return -1;
    };
    for (const QString &province : {u"广东省"_qs, u"浙江省"_qs, u"北京市"_qs, u"北京市"_qs}) {
        const int row = rowOf(province);
        QVERIFY2(row >= 0, qPrintable(province));
        QTest::mouseClick(bars, Qt::LeftButton, {}, bars->checkRect(row).center());
    }
    QCOMPARE(bars->checkedProvinces().size(), 2);
    QVERIFY(saveChosen->isEnabled());
    // The keyboard ticks too: a row down from the row clicked last, and back.
    const int beijing = rowOf(u"北京市"_qs);
    bars->setFocus();
    QVERIFY(beijing + 1 < bars->counts().size());
    QVERIFY(!bars->isChecked(beijing + 1));
    QTest::keyClick(bars, Qt::Key_Down);
    QTest::keyClick(bars, Qt::Key_Space);
    QVERIFY(bars->isChecked(beijing + 1));
    QCOMPARE(bars->checkedProvinces().size(), 3);
    QTest::keyClick(bars, Qt::Key_Space);
    QCOMPARE(bars->checkedProvinces().size(), 2);
    // Shown again, with the list grown, the ticks stay with their provinces.
    window->homes->showProvinceChart();
    QCOMPARE(bars->checkedProvinces(), (QList<QByteArray>{gbk(u"广东省"_qs), gbk(u"浙江省"_qs)}));

    const QString path = dir->filePath(fileName);
    QString title;
    Dialogs::setHook([path, &title](const Request &request) {
        title = request.title;
        return Answer{Answer::Ok, {}, {path}};
    });
    saveChosen->click();
    QTRY_VERIFY(!window->files->isSaving());
    QCOMPARE(title, u"所选地区的号码保存为"_qs);
    const QList<QByteArray> chosen{"13600000000", "13805710000", "13905740000", "13500000000"};
    QList<QByteArray> lines = readAll(path).split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    if (fileName.endsWith(u".txt"_qs)) {
        QCOMPARE(readAll(path), chosen.join("\r\n") + "\r\n");
        return;
    }
    // The CSV's header, then the chosen rows with their own pages.
    QCOMPARE(lines.size(), chosen.size() + 1);
    QVERIFY(lines.takeFirst().startsWith(gbk(u"号码,"_qs)));
    for (int i = 0; i < chosen.size(); ++i) {
        QCOMPARE(lines[i].left(12), chosen[i] + ',');
        QVERIFY2(lines[i].contains(QByteArray(',' + (i < 2 ? firstPage : secondPage) + ',')), lines[i].constData());
    }
}

// However many provinces and however large the text (a scale factor of 2
// on a small screen), the summary opens on the screen with its buttons on
// it; refreshed with fewer rows, the bars fill the view; a new run that
// empties the list empties the summary that is open.
void TestHomeColumn::provinceSummaryFitsTheScreenAndFollowsTheList()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    listPage({"13912345678"});
    emit window->session->runFinished();
    ProvinceChartDialog *chart = window->homes->provinceChart();
    QVERIFY(chart);
    QTRY_VERIFY(chart->isVisible());
    chart->close();

    // Text twice the size: rows enough to outgrow the screen.
    QFont big = chart->font();
    big.setPixelSize(64);
    chart->setFont(big);
    QList<ProvinceCount> many;
    for (int i = 0; i < 34; ++i)
        many.append({gbk(u"省份"_qs) + QByteArray::number(i), 100 - i});
    chart->showCounts(many);
    QTRY_VERIFY(chart->isVisible());
    const QRect area = chart->screen()->availableGeometry();
    QVERIFY2(area.contains(chart->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(chart->x()).arg(chart->y())
                                                              .arg(chart->width()).arg(chart->height())));
    for (const char *name : {"provinceChartCopyButton", "provinceChartCloseButton"}) {
        auto *button = chart->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(button && button->isVisible());
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(area.contains(onScreen), name);
    }

    // Fewer rows: the bars still fill the view.
    chart->setFont(QFont());
    chart->showCounts(many);
    chart->showCounts(many.mid(0, 2));
    auto *bars = chart->findChild<ProvinceBars *>();
    QVERIFY(bars);
    QTRY_VERIFY(bars->height() >= bars->parentWidget()->height());

    // A new run empties the list: the open summary is of the empty list.
    QVERIFY(chart->isVisible());
    Dialogs::setHook([](const Request &r) {
        Answer a;
        if (r.kind == Request::SaveOrDiscard)
            a.button = Answer::No;
        if (r.kind == Request::Input)
            a.value = QStringLiteral("0");
        return a;
    });
    window->run().KeywordList = {"k"};
    window->searchButton->click();
    Dialogs::setHook({});
    QCOMPARE(window->resultModel->count(), 0);
    QCOMPARE(chart->counts(), QList<ProvinceCount>{});
    QCOMPARE(chart->findChild<QLabel *>(QStringLiteral("provinceChartTotal"))->text(),
             QStringLiteral("共 0 个号码，按归属地的省份统计："));
    window->stopButton->click();
    chart->close();
}

QTEST_MAIN(TestHomeColumn)
#include "tst_homecolumn.moc"
