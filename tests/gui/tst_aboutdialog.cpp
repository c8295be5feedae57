// The about box as the user meets it, and every way the program hands an
// outside address to the desktop: the box's three links, 主页 and the tray
// menu's two address entries, all through the opener the window is given.
#include "app/AboutDialog.h"
#include "app/MainWindow.h"
#include "app/MakerLinks.h"
#include "app/TrayCommands.h"
#include "platform/Dialogs.h"
#include "platform/LinkLabel.h"
#include "support/ScriptedBrowser.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>

using Dialogs::Answer;
using Dialogs::Request;

namespace {

// Whether any pixel of the widget as drawn has exactly this colour; the
// underline is a solid run of the text colour.
bool drawnIn(QWidget *widget, const QColor &colour)
{
    // grab() renders the widget into a pixmap, and the loops run over the image's own width and
    // height, so a scaled display with more pixels than the widget's size is still covered. rgb()
    // leaves alpha out, and a pixel blended at a glyph's edge does not count as a match.
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

} // namespace

// Drives a real MainWindow and AboutDialog whose two ways out are replaced by recorders: addresses
// to open land in `opened`, message boxes in `requests`. A test acts on a link, button or menu
// entry and then reads those lists. Tests that go through showAbout must queue their steps with
// whenShown first, because the call blocks until the box is closed.
class TestAboutDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and, where there is a _data
    // function, around each of its rows, so a link visited in one row is at rest again in the
    // next.
    void init();
    void cleanup();

    void windowAndButton();
    // Qt Test finds a test's table by the _data suffix; the two names must stay in step.
    void placesAndSizes_data();
    void placesAndSizes();
    void texts_data();
    void texts();
    void addressesAreReservedExamples();

    void closing_data();
    void closing();
    void firstShowingCentredLaterWhereLeft();
    void askedAgainWhileOpenBringsItToFront();

    void linkColoursAndPress_data();
    void linkColoursAndPress();
    void commandsOpenTheirAddresses_data();
    void commandsOpenTheirAddresses();

private:
    // Runs `act` once the box is up, from inside its modal loop (showAbout
    // returns only when the box is closed).
    void whenShown(std::function<void()> act)
    {
        // Must be set up before showAbout is called: the timer then fires inside the box's modal
        // loop. `act` has to close the box by some means, or showAbout never returns and the test
        // hangs.
        auto *poll = new QTimer(this);
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, this, [this, poll, act] {
            if (!about->isVisible())
                return;
            // Stopped before `act` runs, since `act` may process events itself, and a timer still
            // running would then start it a second time.
            poll->stop();
            poll->deleteLater();
            act();
        });
        poll->start();
    }
    template<typename T = QWidget>
    T *part(const QString &name)
    {
        // Searches the whole tree below the box, so nesting in the panel does not matter. The
        // result is null when the name is missing or the widget is not a T, which the tests check
        // before relying on the type.
        return about->findChild<T *>(name);
    }

    // Declared before the window, so that it is destroyed after it; the window's environment is
    // built on this path.
    std::unique_ptr<QTemporaryDir> dir;
    ScriptedBrowser *browser = nullptr;
    std::unique_ptr<MainWindow> window;
    // Not owned through this pointer: the box is created with the window as its second argument,
    // and cleanup clears the pointer once the window has gone.
    AboutDialog *about = nullptr;
    // Filled by the opener given to the window, in the order of the calls; no address reaches the
    // desktop.
    QStringList opened;
    // Every dialog the hook has answered since init. An empty list at the end of a test shows that
    // no error box or question came up.
    QList<Request> requests;
};

void TestAboutDialog::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    opened.clear();
    requests.clear();
    // Set before the window is built, so a dialog raised during its construction is recorded and
    // answered too instead of waiting for a person.
    Dialogs::setHook([this](const Request &r) {
        requests.append(r);
        return Answer{Answer::Yes, {}, {}};
    });
    WindowEnvironment env = scriptedEnvironment(browser, dir->path());
    // Has to be replaced before the window is made from env; the box below takes its opener from
    // the window's environment and so records into the same list.
    env.openAddress = [this](const QString &address) { opened.append(address); };
    window = std::make_unique<MainWindow>(env);
    // As the program starts: the box after the window, handed the same opener.
    about = new AboutDialog(window->environment().openAddress, window.get());
    // showAbout and the tray's about entry must show this very box, as the tests watch `about` to
    // learn what happened.
    window->aboutDialog = about;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestAboutDialog::cleanup()
{
    // A dialog raised while the window is torn down still gets an answer, but from a hook that
    // records nothing. The hook is removed only after the window has gone.
    Dialogs::setHook([](const Request &) { return Answer{Answer::Yes, {}, {}}; });
    window.reset();
    about = nullptr;
    Dialogs::setHook({});
}

void TestAboutDialog::windowAndButton()
{
    QCOMPARE(about->windowTitle(), QStringLiteral("关于本软件"));
    QVERIFY(!about->isVisible());
    QCOMPARE(about->size(), QSize(274, 189));
    // Equal limits mean the user cannot resize the box.
    QCOMPARE(about->minimumSize(), about->maximumSize());
    const Qt::WindowFlags flags = about->windowFlags();
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(about->windowModality(), Qt::WindowModal);

    auto *ok = part<QPushButton>(QStringLiteral("okButton"));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("确 定"));
    QVERIFY(ok->isDefault());
    QCOMPARE(ok->font().pixelSize(), 12);
    // The button is the only thing in the box that takes the keyboard.
    for (QWidget *w : about->findChildren<QWidget *>())
        if (w != ok)
            QVERIFY2(w->focusPolicy() == Qt::NoFocus, qPrintable(w->objectName()));
}

void TestAboutDialog::placesAndSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QSize>("size"); // invalid: the control sizes itself to its text

    QTest::newRow("panel fills the box") << QStringLiteral("aboutPanel") << QPoint(0, 0) << QSize(274, 189);
    QTest::newRow("logo picture") << QStringLiteral("logoPicture") << QPoint(20, 8) << QSize(66, 46);
    QTest::newRow("product name") << QStringLiteral("productNameLabel") << QPoint(112, 16) << QSize();
    QTest::newRow("version") << QStringLiteral("versionLabel") << QPoint(216, 14) << QSize();
    QTest::newRow("banner picture") << QStringLiteral("bannerPicture") << QPoint(20, 64) << QSize(188, 18);
    QTest::newRow("home page link") << QStringLiteral("homePageLink") << QPoint(16, 88) << QSize();
    QTest::newRow("advertised site link") << QStringLiteral("advertisedSiteLink") << QPoint(16, 108) << QSize();
    QTest::newRow("contact link") << QStringLiteral("contactLink") << QPoint(16, 130) << QSize();
    QTest::newRow("ok button") << QStringLiteral("okButton") << QPoint(207, 156) << QSize(50, 25);
}

void TestAboutDialog::placesAndSizes()
{
    QFETCH(QString, name);
    QFETCH(QPoint, place);
    QFETCH(QSize, size);
    QWidget *w = part(name);
    QVERIFY(w);
    // Measured from the box and not from the direct parent, so the table holds whatever panel a
    // control sits in. The ok button, for example, starts at (207, 156) and is 50 by 25, so it
    // ends at 257 across and 181 down, inside 274 by 189.
    QCOMPARE(w->mapTo(about, QPoint(0, 0)), place);
    // A default QSize is (-1, -1) and therefore invalid; such rows compare with the size hint,
    // which follows the font in use, where a fixed figure would differ between machines.
    if (size.isValid())
        QCOMPARE(w->size(), size);
    else
        QCOMPARE(w->size(), w->sizeHint());
    // Everything lies inside the box.
    QVERIFY(QRect(QPoint(0, 0), about->size()).contains(QRect(w->mapTo(about, QPoint(0, 0)), w->size())));
    // The pictures are there, not empty places.
    if (auto *label = qobject_cast<QLabel *>(w); label && name.endsWith(QLatin1String("Picture")))
        QCOMPARE(label->pixmap().size(), size);
}

void TestAboutDialog::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");

    QTest::newRow("product name") << QStringLiteral("productNameLabel") << QStringLiteral("Harvelo")
                                  << QStringLiteral("宋体") << 12 << true << false;
    QTest::newRow("version") << QStringLiteral("versionLabel") << QStringLiteral("Ver 2.9") << QStringLiteral("Arial")
                             << 13 << false << false;
    QTest::newRow("home page link") << QStringLiteral("homePageLink") << homePageUrl()
                                    << QStringLiteral("MS Sans Serif") << 11 << true << true;
    QTest::newRow("advertised site link") << QStringLiteral("advertisedSiteLink") << advertisedSiteUrl()
                                          << QStringLiteral("MS Sans Serif") << 11 << true << true;
    // The text shown here is the contact line, while a press opens contactMailUrl(); the other two
    // links show the address they open.
    QTest::newRow("contact link") << QStringLiteral("contactLink") << makerContactLine()
                                  << QStringLiteral("MS Sans Serif") << 11 << true << true;
}

void TestAboutDialog::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(bool, underline);
    auto *label = part<QLabel>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    // The family asked for, not the one the system resolves it to, so the check holds where the
    // font is not installed. value(0) gives an empty string, not a crash, if the list is empty.
    QCOMPARE(label->font().families().value(0), family);
    QCOMPARE(label->font().pixelSize(), pixelSize);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->font().underline(), underline);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
    // The whole text fits on the label and the label in the box.
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
    QVERIFY(label->mapTo(about, QPoint(label->width(), 0)).x() <= about->width());
}

void TestAboutDialog::addressesAreReservedExamples()
{
    // No real company's site or mailbox: the domains reserved for examples.
    const QRegularExpression reserved(QStringLiteral("(^|\\.)example\\.(com|net|org)$|\\.example$"));
    for (const QString &address : {homePageUrl(), advertisedSiteUrl()}) {
        const QUrl url(address);
        QCOMPARE(url.scheme(), QStringLiteral("http"));
        QVERIFY2(reserved.match(url.host()).hasMatch(), qPrintable(address));
    }
    const QUrl mail(contactMailUrl());
    QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
    // In a mailto URL the mailbox is the path, since there is no host; the part after the first @
    // is the domain.
    QVERIFY2(reserved.match(mail.path().section(u'@', 1)).hasMatch(), qPrintable(contactMailUrl()));
    QVERIFY2(QRegularExpression(QStringLiteral("^QQ:\\d+ 手机:1\\d{10}$")).match(makerContactLine()).hasMatch(),
             qPrintable(makerContactLine()));
}

void TestAboutDialog::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");
    QTest::newRow("确 定 clicked") << QStringLiteral("ok") << true;
    QTest::newRow("Enter presses the default button") << QStringLiteral("enter") << true;
    QTest::newRow("close box") << QStringLiteral("close box") << true;
    QTest::newRow("Escape does nothing") << QStringLiteral("escape") << false;
}

void TestAboutDialog::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, closes);
    bool closedByIt = false;
    // Capturing locals by reference is sound here because the steps run inside showAbout, before
    // this function returns.
    whenShown([&] {
        if (how == QLatin1String("ok"))
            QTest::mouseClick(part(QStringLiteral("okButton")), Qt::LeftButton);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(about, Qt::Key_Return);
        else if (how == QLatin1String("close box"))
            about->close();
        else
            QTest::keyClick(about, Qt::Key_Escape);
        // Lets the key or click take full effect before visibility is read. The result is stored
        // before the fallback click below, which would otherwise make Escape look as if it had
        // closed the box.
        QCoreApplication::processEvents();
        closedByIt = !about->isVisible();
        if (!closedByIt) // let the test go on
            QTest::mouseClick(part(QStringLiteral("okButton")), Qt::LeftButton);
    });
    window->showAbout();
    QCOMPARE(closedByIt, closes);
    QVERIFY(!about->isVisible());
    QVERIFY(requests.isEmpty());
}

void TestAboutDialog::firstShowingCentredLaterWhereLeft()
{
    const QRect screen = about->screen()->availableGeometry();
    QPoint firstCentre;
    whenShown([&] {
        firstCentre = about->geometry().center();
        about->move(screen.topLeft() + QPoint(40, 50));
        // A window system may apply a move later than the call, so the position is awaited before
        // the box is closed and its place is remembered.
        QTRY_COMPARE(about->pos(), screen.topLeft() + QPoint(40, 50));
        about->accept();
    });
    window->showAbout();
    // manhattanLength adds the distances across and down, so a centre 25 to the right and 15 below
    // still passes and one pixel more fails.
    QVERIFY((firstCentre - screen.center()).manhattanLength() <= 40);

    QPoint second;
    whenShown([&] {
        // Read before anything moves the box, so this is the place the second showing chose by
        // itself.
        second = about->pos();
        about->accept();
    });
    window->showAbout();
    QCOMPARE(second, screen.topLeft() + QPoint(40, 50));
}

void TestAboutDialog::askedAgainWhileOpenBringsItToFront()
{
    bool returnedAtOnce = false;
    whenShown([&] {
        // The tray menu stays usable while the box is open.
        window->tray->aboutAction->trigger();
        QCoreApplication::processEvents();
        // Reached only once the trigger has returned. A second modal loop would have kept control
        // there until the box was closed, and the box would no longer be visible here.
        returnedAtOnce = about->isVisible();
        QCOMPARE(QApplication::topLevelWidgets().count(about), 1);
        about->accept();
    });
    window->showAbout();
    QVERIFY(returnedAtOnce);
    QVERIFY(!about->isVisible());
    QVERIFY(requests.isEmpty()); // no error box
}

void TestAboutDialog::linkColoursAndPress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::newRow("home page link") << QStringLiteral("homePageLink") << homePageUrl();
    QTest::newRow("advertised site link") << QStringLiteral("advertisedSiteLink") << advertisedSiteUrl();
    QTest::newRow("contact link") << QStringLiteral("contactLink") << contactMailUrl();
}

void TestAboutDialog::linkColoursAndPress()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    about->show(); // drawn and driven without the modal loop
    QVERIFY(QTest::qWaitForWindowExposed(about));
    auto *link = part<LinkLabel>(name);
    QVERIFY(link);
    QWidget *panel = part(QStringLiteral("aboutPanel"));
    // A point near the top right, well above the links, the first of which starts 88 pixels down;
    // moving there takes the pointer off any of them.
    const QPoint away = panel->mapFrom(about, QPoint(250, 10));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

    // Both the reported colour and the drawn pixels are checked, as a label could change its state
    // without being repainted.
    QCOMPARE(link->textColour(), LinkLabel::restColour());
    QVERIFY(drawnIn(link, Qt::blue));

    QTest::mouseMove(link, link->rect().center());
    // Pointer moves arrive through the event loop, so each colour change is awaited, not read at
    // once.
    QTRY_COMPARE(link->textColour(), LinkLabel::hoverColour());
    QVERIFY(drawnIn(link, Qt::red));
    QTest::mouseMove(panel, away);
    QTRY_COMPARE(link->textColour(), LinkLabel::restColour());

    // The press opens the address at once; the release adds nothing.
    QTest::mouseMove(link, link->rect().center());
    QTRY_COMPARE(link->textColour(), LinkLabel::hoverColour());
    QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(opened, QStringList{address});
    QTest::mouseRelease(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(opened, QStringList{address});
    // Hover wins while the pointer is still on the link; the visited colour shows only after it
    // has left.
    QCOMPARE(link->textColour(), LinkLabel::hoverColour());

    QTest::mouseMove(panel, away);
    QTRY_COMPARE(link->textColour(), LinkLabel::visitedColour());
    QVERIFY(drawnIn(link, QColor(0xFF, 0x00, 0xFF)));

    // Kept for every later showing of the box; the other links are untouched.
    about->hide();
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QCOMPARE(link->textColour(), LinkLabel::visitedColour());
    QVERIFY(drawnIn(link, QColor(0xFF, 0x00, 0xFF)));
    for (LinkLabel *other : about->findChildren<LinkLabel *>())
        if (other != link)
            QCOMPARE(other->textColour(), LinkLabel::restColour());

    // A right press opens nothing.
    QTest::mousePress(link, Qt::RightButton, {}, link->rect().center());
    QTest::mouseRelease(link, Qt::RightButton, {}, link->rect().center());
    QCOMPARE(opened.size(), 1);
    about->hide();
}

void TestAboutDialog::commandsOpenTheirAddresses_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("address");
    QTest::newRow("主页 button") << QStringLiteral("homePageButton") << homePageUrl();
    QTest::newRow("tray 访问Brimcoe主页") << QStringLiteral("homePageAction") << homePageUrl();
    QTest::newRow("tray 与我们联系") << QStringLiteral("contactAction") << contactMailUrl();
}

void TestAboutDialog::commandsOpenTheirAddresses()
{
    QFETCH(QString, command);
    QFETCH(QString, address);
    // One table serves buttons and menu entries: a name that matches no tool button in the window
    // is looked up as an action, first under the tray object, then under its menu.
    if (auto *button = window->findChild<QToolButton *>(command)) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        auto *action = window->tray->findChild<QAction *>(command);
        if (!action)
            action = window->tray->menu()->findChild<QAction *>(command);
        QVERIFY(action);
        action->trigger();
    }
    // The whole list is compared, so a wrong address fails as surely as none; the wait allows for
    // an opener called after the click has returned.
    QTRY_COMPARE(opened, QStringList{address});
    QVERIFY(requests.isEmpty());
}

QTEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
