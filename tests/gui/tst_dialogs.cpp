// The message boxes, input box and file dialogs as the user sees and answers
// them: real widgets, driven by keys and clicks.
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using Dialogs::Answer;
using Dialogs::Request;

namespace {

// Runs `act` on the modal dialog as soon as it is up, once it has checked
// how the dialog is modal.
void whenModal(std::function<void(QWidget *)> act)
{
    // The timer has no parent because the dialog call that follows runs its own event loop and
    // does not return until the box closes. Polling from that loop is how the test reaches the
    // box, so whenModal() has to be called before the function that opens it.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        QWidget *modal = QApplication::activeModalWidget();
        // A box can already be the active modal widget while it is still hidden. Acting on it then
        // would send keys to something the user cannot see yet, so the timer waits for its next
        // turn.
        if (!modal || !modal->isVisible())
            return;
        // Stopped before `act` runs: accepting a file dialog can open another box with its own
        // event loop, and a timer still running would apply `act` to that second box.
        timer->stop();
        // deleteLater() and not delete, since the lambda being executed, with its copy of `act`,
        // belongs to a connection of this timer.
        timer->deleteLater();
        // Modal to the window it is shown over, never to the whole program:
        // the tray icon must stay usable while any box waits. (Checked once
        // the box is answered, so that a failure does not leave it open.)
        const Qt::WindowModality modality = modal->windowModality();
        // `act` usually captures the test's locals by reference. They are still alive here because
        // the test function is waiting inside the dialog call. The checks in it, and the one
        // below, return from their lambda alone when they fail; the test function itself goes on.
        act(modal);
        QCOMPARE(modality, Qt::WindowModal);
    });
    timer->start();
}

// Sorted, so that a comparison does not depend on the order in which the button box lays its
// buttons out. Expected lists have to be in code order too: "(&N)否" before "(&Y)是", and 放弃
// (U+653E) before 确定 (U+786E).
QStringList buttonTexts(QWidget *box)
{
    QStringList texts;
    for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
        if (b->isVisible())
            texts.append(b->text());
    texts.sort();
    return texts;
}

// The text has to match exactly, with the ampersand of the mnemonic included: "(&Y)是" is found,
// "(Y)是" is not. Callers click the result straight away, so a label changed in the dialogs has to
// be changed in these tests as well.
QAbstractButton *buttonWithText(QWidget *box, const QString &text)
{
    for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// Each test that needs a real box follows one pattern: whenModal() is armed with a lambda that
// reads the box into locals and answers it, the Dialogs function is called and blocks, and the
// locals are compared once it has returned. Comparing afterwards means that a wrong title or text
// does not leave the box open.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. An empty hook lets the real widgets come
    // up, even when an earlier test failed and returned before it could take its own hook off.
    void init() { Dialogs::setHook({}); }

    void errorBoxText_data();
    void errorBoxText();

    void question_data();
    void question();
    void oneButtonBoxes_data();
    void oneButtonBoxes();
    void inputBox_data();
    void inputBox();
    void outsideTextShownPlain_data();
    void outsideTextShownPlain();
    void everyBoxHoldsItsTitleWhole_data();
    void everyBoxHoldsItsTitleWhole();
    void saveDialog();
    void saveDialogRefusesANameAtOnce();
    void saveDialogSuffixFollowsTheChosenType_data();
    void saveDialogSuffixFollowsTheChosenType();
    void openDialogs_data();
    void openDialogs();
    void hookAnswersInsteadOfABox();
};

// The rows pin down a rule on the last character: a full stop is added when its code is above that
// of '.' (0x2E). So '/' (0x2F), digits, letters and Chinese characters get one, while '.', '-'
// (0x2D), '!' and a blank do not. The full-width stop U+3002 is above it too, hence "完成。.". Empty
// text stays empty.
void TestDialogs::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Chinese text") << QStringLiteral("请先导入关键字列表文件") << QStringLiteral("请先导入关键字列表文件.");
    QTest::newRow("ends in a letter") << QStringLiteral("Cannot open file x.txt") << QStringLiteral("Cannot open file x.txt.");
    QTest::newRow("ends in a digit") << QStringLiteral("I/O error 5") << QStringLiteral("I/O error 5.");
    QTest::newRow("ends in a full stop") << QStringLiteral("abc.") << QStringLiteral("abc.");
    QTest::newRow("ends in ! (below .)") << QStringLiteral("abc!") << QStringLiteral("abc!");
    QTest::newRow("ends in - (just below .)") << QStringLiteral("abc-") << QStringLiteral("abc-");
    QTest::newRow("ends in / (just above .)") << QStringLiteral("abc/") << QStringLiteral("abc/.");
    QTest::newRow("ends in a blank") << QStringLiteral("abc ") << QStringLiteral("abc ");
    QTest::newRow("full-width stop") << QStringLiteral("完成。") << QStringLiteral("完成。.");
    QTest::newRow("empty") << QString() << QString();
}

void TestDialogs::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(Dialogs::errorBoxText(message), shown);
}

// Esc and the window's close button are told apart: the first counts as No, the second as Closed.
// The enum values travel as int, a type QTest can store in a column and print without further
// registration.
void TestDialogs::question_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");

    QTest::newRow("Enter") << QStringLiteral("enter") << int(Answer::Yes);
    QTest::newRow("Esc") << QStringLiteral("escape") << int(Answer::No);
    QTest::newRow("Y key") << QStringLiteral("y") << int(Answer::Yes);
    QTest::newRow("N key") << QStringLiteral("n") << int(Answer::No);
    QTest::newRow("click Yes") << QStringLiteral("click yes") << int(Answer::Yes);
    QTest::newRow("click No") << QStringLiteral("click no") << int(Answer::No);
    QTest::newRow("close box") << QStringLiteral("close") << int(Answer::Closed);
}

void TestDialogs::question()
{
    QFETCH(QString, how);
    QFETCH(int, expected);

    QString title, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        // Everything is read before the key or click, because the answer closes the box.
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = buttonTexts(box);
        // The keys go to the box and not to a button, so Enter gives Yes only if that is the
        // default button. Y and N are sent without Alt: the bare letter has to be enough.
        if (how == QLatin1String("enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (how == QLatin1String("y"))
            QTest::keyClick(box, Qt::Key_Y);
        else if (how == QLatin1String("n"))
            QTest::keyClick(box, Qt::Key_N);
        else if (how == QLatin1String("click yes"))
            buttonWithText(box, QStringLiteral("(&Y)是"))->click();
        else if (how == QLatin1String("click no"))
            buttonWithText(box, QStringLiteral("(&N)否"))->click();
        else
            box->close();
    });
    // Blocks until the lambda above has answered, so the locals it fills are ready for the
    // comparisons below.
    const Answer::Button answer = Dialogs::askYesNo(nullptr, QStringLiteral("确认退出Harvelo吗?"));

    QCOMPARE(int(answer), expected);
    QCOMPARE(title, QStringLiteral("确认"));
    QCOMPARE(text, QStringLiteral("确认退出Harvelo吗?"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(buttons, (QStringList{QStringLiteral("(&N)否"), QStringLiteral("(&Y)是")}));
}

// The plain box and the error box share the program's title and differ in the icon: none for the
// first, the critical one for the second.
void TestDialogs::oneButtonBoxes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");

    QTest::newRow("information") << int(Request::Information) << QStringLiteral("信息") << int(QMessageBox::Information);
    QTest::newRow("warning") << int(Request::Warning) << QStringLiteral("警告") << int(QMessageBox::Warning);
    QTest::newRow("plain") << int(Request::Plain) << QStringLiteral("『Harvelo』 V2.9") << int(QMessageBox::NoIcon);
    QTest::newRow("error") << int(Request::Error) << QStringLiteral("『Harvelo』 V2.9") << int(QMessageBox::Critical);
}

void TestDialogs::oneButtonBoxes()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(int, icon);

    QString shownTitle, shownText;
    QStringList buttons;
    // No icon value is -1, so a lambda that was not run cannot pass for a box without an icon,
    // whose value is 0.
    int shownIcon = -1;
    bool closedByEnter = false;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        shownTitle = box->windowTitle();
        shownText = box->text();
        shownIcon = box->icon();
        buttons = buttonTexts(box);
        QTest::keyClick(box, Qt::Key_Return);
        // The key click is handled before it returns, so visibility tells at once whether Enter
        // was enough. If it was not, the box is closed by hand: the test then fails on
        // `closedByEnter` and does not hang in the dialog call.
        closedByEnter = !box->isVisible();
        if (!closedByEnter)
            box->close();
    });
    const QString message = QStringLiteral("已经保存当前手机号码搜索进程！");
    // The error box is the default case. It takes no parent window, yet whenModal() still expects
    // it to be window modal.
    switch (Request::Kind(kind)) {
    case Request::Information: Dialogs::showInformation(nullptr, message); break;
    case Request::Warning: Dialogs::showWarning(nullptr, message); break;
    case Request::Plain: Dialogs::showMessage(nullptr, message); break;
    default: Dialogs::showApplicationError(message); break;
    }

    QCOMPARE(shownTitle, title);
    QCOMPARE(shownIcon, icon);
    // The message ends in the full-width ！ (U+FF01), which lies above '.' in code order, so the
    // error box adds a full stop by the rule of errorBoxText(). The other three kinds show the
    // message as it was given.
    QCOMPARE(shownText, kind == Request::Error ? message + QLatin1Char('.') : message);
    QCOMPARE(buttons, QStringList{QStringLiteral("确定")});
    QVERIFY(closedByEnter);
}

// The rows are named after the button that each one clicks.
void TestDialogs::inputBox_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("确定") << true;
    QTest::newRow("放弃") << false;
}

void TestDialogs::inputBox()
{
    QFETCH(bool, accept);

    QStringList buttons;
    QString label;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        QVERIFY(dialog);
        label = dialog->labelText();
        buttons = buttonTexts(dialog);
        auto *edit = dialog->findChild<QLineEdit *>();
        QVERIFY(edit);
        // Selecting first makes the typed "12" replace the preset "5"; without it the old digit
        // could remain beside the new ones.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("12"));
        buttonWithText(dialog, accept ? QStringLiteral("确定") : QStringLiteral("放弃"))->click();
    });
    // Both the preset and the result. On 放弃 it has to keep "5" although the edit already read "12"
    // when the button was clicked.
    QString value = QStringLiteral("5");
    const bool ok = Dialogs::inputQuery(nullptr, QStringLiteral("输入"), QStringLiteral("从第几个关键字开始："), value);

    QCOMPARE(ok, accept);
    QCOMPARE(value, accept ? QStringLiteral("12") : QStringLiteral("5"));
    QCOMPARE(label, QStringLiteral("从第几个关键字开始："));
    QCOMPARE(buttons, (QStringList{QStringLiteral("放弃"), QStringLiteral("确定")}));
}

// However short its message, a box is as wide as its title in the title
// bar's font (bold, as window managers draw titles) and the title bar's
// icon and buttons beside it (three of the home system's 46 pixels), so the
// window manager has no reason to cut the title short.
void TestDialogs::everyBoxHoldsItsTitleWhole_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("information") << int(Request::Information);
    QTest::newRow("warning") << int(Request::Warning);
    QTest::newRow("plain") << int(Request::Plain);
    QTest::newRow("error") << int(Request::Error);
    QTest::newRow("question") << int(Request::Confirmation);
    QTest::newRow("input") << int(Request::Input);
}

// The sizes are taken while the box is up and judged after it has closed, when the widget itself
// may be gone.
void TestDialogs::everyBoxHoldsItsTitleWhole()
{
    QFETCH(int, kind);
    QString title;
    int width = 0;
    int screenWidth = 0;
    whenModal([&](QWidget *modal) {
        title = modal->windowTitle();
        width = modal->width();
        screenWidth = modal->screen()->availableGeometry().width();
        modal->close();
    });
    // One character, so that the message cannot be what makes the box wide enough; the title has
    // to do that.
    const QString shortest = QStringLiteral("x");
    QString value;
    switch (Request::Kind(kind)) {
    case Request::Information: Dialogs::showInformation(nullptr, shortest); break;
    case Request::Warning: Dialogs::showWarning(nullptr, shortest); break;
    case Request::Plain: Dialogs::showMessage(nullptr, shortest); break;
    case Request::Confirmation: Dialogs::askYesNo(nullptr, shortest); break;
    case Request::Input: Dialogs::inputQuery(nullptr, QStringLiteral("搜索参数设置"), shortest, value); break;
    default: Dialogs::showApplicationError(shortest); break;
    }
    // An empty title would make the width check nearly meaningless, as it would then ask for no
    // more than the fixed 154 pixels.
    QVERIFY(!title.isEmpty());
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    // The title's width plus 16 for the icon and 138 for three buttons. A title 100 pixels wide
    // therefore needs a box of at least 254.
    const int needed = QFontMetrics(titleFont).horizontalAdvance(title) + 16 + 3 * 46;
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1: %2 wide, needs %3").arg(title).arg(width).arg(needed)));
    // The upper bound: making room for the title must not push the box beyond the screen.
    QVERIFY(width <= screenWidth);
}

// A message quoting a file name, a keyword or page text shows its
// characters: markup in it makes no heading and no link that a click would
// hand to the desktop.
void TestDialogs::outsideTextShownPlain_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("information") << int(Request::Information);
    QTest::newRow("warning") << int(Request::Warning);
    QTest::newRow("plain") << int(Request::Plain);
    QTest::newRow("error") << int(Request::Error);
    QTest::newRow("question") << int(Request::Confirmation);
    QTest::newRow("input box") << int(Request::Input);
}

void TestDialogs::outsideTextShownPlain()
{
    QFETCH(int, kind);
    // The heading tag and the link are enough for Qt to guess rich text, so a label left on its
    // automatic format would render them.
    const QString text = QStringLiteral("/tmp/x<h1>BIG <a href=harvelotest:fromname>LINK.txt 不是普通文件");

    QStringList richLabels;
    int labelsWithText = 0;
    whenModal([&](QWidget *modal) {
        // The text is looked for with its raw "<h1>". That passes over the icon's label, and it
        // also means that a box escaping the markup would not be counted, since the label is
        // expected to hold the characters unchanged.
        for (QLabel *label : modal->findChildren<QLabel *>()) {
            if (!label->text().contains(QLatin1String("<h1>")))
                continue;
            ++labelsWithText;
            // Qt::AutoText is no fixed format: the label decides by mightBeRichText(). So it
            // counts as rich here only when this text would tip it that way.
            const bool rich = label->textFormat() == Qt::RichText
                              || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (rich)
                richLabels.append(label->objectName());
        }
        // Esc may leave a box open, depending on its buttons. Closing it afterwards lets the
        // dialog call return for all six kinds.
        QTest::keyClick(modal, Qt::Key_Escape);
        if (modal->isVisible())
            modal->close();
    });
    QString value;
    switch (Request::Kind(kind)) {
    case Request::Information: Dialogs::showInformation(nullptr, text); break;
    case Request::Warning: Dialogs::showWarning(nullptr, text); break;
    case Request::Plain: Dialogs::showMessage(nullptr, text); break;
    case Request::Confirmation: Dialogs::askYesNo(nullptr, text); break;
    case Request::Input: Dialogs::inputQuery(nullptr, QStringLiteral("输入"), text, value); break;
    default: Dialogs::showApplicationError(text); break;
    }

    // Exactly one label has to carry the text. Without this check the empty `richLabels` below
    // would also pass when no label had been looked at.
    QCOMPARE(labelsWithText, 1);
    QCOMPARE(richLabels, QStringList());
}

void TestDialogs::saveDialog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList filters;
    QString suffix;
    bool save = false, confirmsOverwrite = false, qtDialog = false;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        save = dialog->acceptMode() == QFileDialog::AcceptSave;
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        // The lookup of "fileNameEdit" below depends on this option: that child belongs to Qt's
        // own dialog, and a native one has no such widgets.
        qtDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        // Typed as a person types it: selectFile() leaves the name box alone
        // while that box has the focus, which it has or not by what the
        // dialog restored from the user's configuration and by the window
        // manager; the dialog would then be accepted with no name and stay.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // Typed without an extension, so the default suffix has to turn "result" into
        // "result.txt". No such file exists in the new directory, so no question about replacing
        // it comes up.
        name->setText(dir.filePath(QStringLiteral("result")));
        // accept() is protected in QFileDialog, but as a slot it can be called by name. On the
        // same thread the call is direct, so the dialog has dealt with the name when it returns.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QString chosen;
    QVERIFY(Dialogs::getSaveFileName(nullptr, QStringLiteral("搜索结果保存为"), dir.path(), QString(),
                                     QStringLiteral("Text files(*.txt)|*.txt|All files(*.*)|*.*"),
                                     QStringLiteral("txt"), chosen));
    QCOMPARE(chosen, dir.filePath(QStringLiteral("result.txt")));
    // Each pair "label|mask" becomes "label (mask)" for Qt. The mask *.* turns into a lone *,
    // because in Qt's matching *.* would leave out names without a dot.
    QCOMPARE(filters, (QStringList{QStringLiteral("Text files(*.txt) (*.txt)"), QStringLiteral("All files(*.*) (*)")}));
    QCOMPARE(suffix, QStringLiteral("txt"));
    QVERIFY(save);
    QVERIFY(confirmsOverwrite);
    QVERIFY(qtDialog);
}

// A name the caller refuses (the program's own journal) is refused in the
// dialog, at once: no question whether to replace the file, and the dialog
// stays open for another name.
void TestDialogs::saveDialogRefusesANameAtOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString journal = dir.filePath(QStringLiteral("journal.txt"));
    {
        // The journal has to exist: only then would accepting its name normally raise the question
        // whether to replace it, which must not appear here.
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList boxes;
    bool stayedOpen = false;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // The box the refusal opens, answered as it comes up.
        auto *timer = new QTimer;
        // A second poll, needed because the one in whenModal() has already stopped. It is started
        // before accept, which opens the refusal and waits for it, so nothing after that call
        // could answer the box.
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, &boxes] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Title and text are joined, so one list shows both which boxes came up and in what
            // order. A question about replacing the file would be an additional entry.
            boxes.append(box->windowTitle() + u'|' + box->text());
            // value(0) gives null for a box without buttons, and reject() then closes it, so the
            // wait inside accept ends either way.
            if (QAbstractButton *ok = box->buttons().value(0))
                ok->click();
            else
                box->reject();
        });
        timer->start();
        name->setText(journal);
        QMetaObject::invokeMethod(dialog, "accept");
        // Read directly after the refusal and before the reject below, which closes the dialog in
        // any case so that getSaveFileName() can return.
        stayedOpen = dialog->isVisible();
        timer->deleteLater();
        QMetaObject::invokeMethod(dialog, "reject");
    });
    QString chosen;
    QVERIFY(!Dialogs::getSaveFileName(nullptr, QStringLiteral("搜索结果保存为"), dir.path(), QString(),
                                      QStringLiteral("Text files(*.txt)|*.txt"), QStringLiteral("txt"), chosen,
                                      [&journal](const QString &path) {
                                          // The callback returns the reason for a refusal, or an
                                          // empty string to let the name through. It is compared
                                          // with the full path, as the dialog passes it.
                                          return path == journal ? QStringLiteral("不能用这个文件") : QString();
                                      }));
    QVERIFY(stayedOpen);
    QVERIFY(chosen.isEmpty());
    // The refusal alone: no question whether to replace the file.
    QCOMPARE(boxes, QStringList{QStringLiteral("警告|不能用这个文件")});
}

// A name typed without an extension takes the type chosen in the list, as
// the home platform's dialog does; "All files" keeps the default one.
void TestDialogs::saveDialogSuffixFollowsTheChosenType_data()
{
    // The number is the index in the type list and also the count of Down presses needed to reach
    // it. Row 2 passes through CSV on its way, so the suffix has to go from txt to csv and back to
    // txt.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("saved");
    QTest::newRow("text, as it opens") << 0 << QStringLiteral("结果.txt");
    QTest::newRow("CSV chosen") << 1 << QStringLiteral("结果.csv");
    QTest::newRow("CSV, then all files") << 2 << QStringLiteral("结果.txt");
}

void TestDialogs::saveDialogSuffixFollowsTheChosenType()
{
    QFETCH(int, type);
    QFETCH(QString, saved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        // Chosen as a person chooses, with the keyboard: each step activates a type.
        QCOMPARE(types->currentIndex(), 0);
        // Key presses make the combo box emit its activated signal, which setCurrentIndex() does
        // not. They are sent to the widget directly, so it need not have the focus.
        for (int step = 0; step < type; ++step)
            QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(types->currentIndex(), type);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // A bare name without a directory: the dialog resolves it against the one it was opened
        // in, `dir`.
        name->setText(QStringLiteral("结果"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QString chosen;
    QVERIFY(Dialogs::getSaveFileName(nullptr, QStringLiteral("搜索结果保存为"), dir.path(), QString(),
                                     QStringLiteral("Text files(*.txt)|*.txt|CSV 文件(*.csv)|*.csv|All files(*.*)|*.*"),
                                     QStringLiteral("txt"), chosen));
    QCOMPARE(chosen, dir.filePath(saved));
}

// AnyFile lets the user type a name that does not exist yet, whereas ExistingFiles takes several
// names but only of files that are there.
void TestDialogs::openDialogs_data()
{
    QTest::addColumn<bool>("several");
    QTest::addColumn<int>("fileMode");
    QTest::newRow("one file, typed names allowed") << false << int(QFileDialog::AnyFile);
    QTest::newRow("several existing files") << true << int(QFileDialog::ExistingFiles);
}

void TestDialogs::openDialogs()
{
    QFETCH(bool, several);
    QFETCH(int, fileMode);

    // -1 is no file mode, so the comparison fails if the lambda did not get as far as reading the
    // dialog.
    int mode = -1;
    bool open = false;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        mode = dialog->fileMode();
        open = dialog->acceptMode() == QFileDialog::AcceptOpen;
        // Cancelled without choosing, so both functions have to return false.
        dialog->reject();
    });
    const QString filter = QStringLiteral("文本文件(*.txt)|*.txt");
    bool ok;
    if (several) {
        QStringList chosen;
        ok = Dialogs::getOpenFileNames(nullptr, QStringLiteral("合并"), QString(), QString(), filter, QString(), chosen);
    } else {
        QString chosen;
        ok = Dialogs::getOpenFileName(nullptr, QStringLiteral("导入"), QString(), QString(), filter, QString(), chosen);
    }
    QVERIFY(!ok);
    QCOMPARE(mode, fileMode);
    QVERIFY(open);
}

// No whenModal() here: the hook has to answer in place of the widgets, and a real box would leave
// the test waiting.
void TestDialogs::hookAnswersInsteadOfABox()
{
    QList<Request> seen;
    Dialogs::setHook([&](const Request &r) {
        seen.append(r);
        // The same answer serves every request, and each function takes its own part: inputQuery()
        // the "3", getOpenFileNames() the two paths, and the error box nothing.
        return Answer{Answer::Ok, QStringLiteral("3"), {QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b.txt")}};
    });
    QString value = QStringLiteral("1");
    QVERIFY(Dialogs::inputQuery(nullptr, QStringLiteral("输入"), QStringLiteral("提示"), value));
    QCOMPARE(value, QStringLiteral("3"));
    QStringList files;
    QVERIFY(Dialogs::getOpenFileNames(nullptr, QStringLiteral("合并"), QString(), QString(), QString(), QString(), files));
    QCOMPARE(files.size(), 2);
    Dialogs::showApplicationError(QStringLiteral("Stream read error"));
    // The hook holds a reference to the local `seen`, so it is taken off before this function
    // ends.
    Dialogs::setHook({});

    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0].kind, Request::Input);
    // The request carries the preset "1", although `value` has become "3" by now.
    QCOMPARE(seen[0].value, QStringLiteral("1"));
    QCOMPARE(seen[0].text, QStringLiteral("提示"));
    QCOMPARE(seen[1].kind, Request::OpenFiles);
    QCOMPARE(seen[2].kind, Request::Error);
    // The full stop is added before the hook sees the request, so hooked tests compare the text as
    // a user would read it.
    QCOMPARE(seen[2].text, QStringLiteral("Stream read error."));
}

// Supplies main() with a QApplication, which the widgets need.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
