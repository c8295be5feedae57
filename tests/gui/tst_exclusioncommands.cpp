// The exclusion list in the real window: its dialog (add, remove, the count
// of each file), the list kept in the settings file, and a run that leaves
// the files' numbers out, says how many, and does not start while a file
// cannot be read. A scripted browser stands in for the web engine.
#include "support/Files.h"
#include "support/ScriptedBrowser.h"

#include "app/ExclusionCommands.h"
#include "app/ExclusionListDialog.h"
#include "app/MainWindow.h"
#include "app/NumberListView.h"
#include "app/NumberListModel.h"
#include "app/RunProgressView.h"
#include "app/StatusPanels.h"
#include "base/AnsiText.h"
#include "files/Settings.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "search/SearchSession.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// A window on its own temporary directory, with recorded dialogs. The order of the members
// matters: `dir` is declared before `w`, so the window is destroyed while its directory still
// exists.
struct Harness
{
    QTemporaryDir dir;
    ScriptedBrowser *browser = nullptr;
    std::unique_ptr<MainWindow> w;
    QList<Dialogs::Request> shown;
    QStringList openAnswer; // the files an open dialog is answered with; empty = cancel

    explicit Harness(const QStringList &exclusionFiles = {})
    {
        // Written before the window is made, because the window takes up its list from the
        // settings file when it is constructed.
        if (!exclusionFiles.isEmpty())
            WriteExclusionFileList(settingsPath(), exclusionFiles);
        // Every request is recorded, then answered: input boxes are accepted with "0", open
        // dialogs get `openAnswer`, and the rest receive a default answer. The hook keeps `this`,
        // so a Harness must stay where it was built.
        Dialogs::setHook([this](const Dialogs::Request &r) {
            shown.append(r);
            Dialogs::Answer a;
            if (r.kind == Dialogs::Request::Input) {
                a.button = Dialogs::Answer::Ok;
                a.value = QStringLiteral("0");
            }
            if (r.kind == Dialogs::Request::OpenFiles) {
                a.button = openAnswer.isEmpty() ? Dialogs::Answer::Cancel : Dialogs::Answer::Ok;
                a.files = openAnswer;
            }
            return a;
        });
        // scriptedEnvironment() sets `browser` through the reference; before this line the pointer
        // is null.
        w = std::make_unique<MainWindow>(scriptedEnvironment(browser, dir.path()));
        w->run().KeywordList = QList<QByteArray>{"k1"};
    }
    // Members are destroyed in reverse order, so `shown` and `openAnswer` go before the window.
    // Taking the hook off first keeps a late dialog from writing to them.
    ~Harness() { Dialogs::setHook({}); }
    QString settingsPath() const { return dir.filePath(QStringLiteral("harvelo.ini")); }
    // qFatal() ends the program at once, because QVERIFY returns without a value and cannot be
    // used in a function that has to return a path.
    QString file(const QString &name, const QByteArray &content) const
    {
        const QString path = dir.filePath(name);
        if (!writeBytes(path, content))
            qFatal("cannot write a fixture");
        return path;
    }
    // Moves the session on by hand, so a test decides when the page text is taken up and can look
    // at the window before that.
    void tick() { runGuarded([this] { w->session->tick(); }); }
    // Collects from all dialogs since the Harness was made, not just the latest. A size that stays
    // at 1 after a second start therefore means that no new error came.
    QStringList errors() const
    {
        QStringList out;
        for (const auto &r : shown)
            if (r.kind == Dialogs::Request::Error)
                out << r.text;
        return out;
    }
    QStringList listed() const
    {
        QStringList out;
        for (int row = 0; row < w->resultModel->count(); ++row)
            out << Ansi::toUnicode(w->resultModel->numberAt(row));
        return out;
    }
};
} // namespace

class TestExclusionCommands : public QObject
{
    Q_OBJECT

private slots:
    // Two files on the list, one plain text and one CSV, against a page that names three numbers,
    // one of them twice.
    void aRunLeavesTheFilesNumbersOutAndSaysHowMany()
    {
        Harness h;
        const QString called = h.file(QStringLiteral("已联系.txt"), "13900000001\r\n");
        // A CSV as 保存 writes it: its header and the numbers in its rows
        // other than the row's own are no numbers of the list.
        const QString refused = h.file(QStringLiteral("拒绝联系.csv"),
                                       Ansi::fromUnicode(u"号码,归属地,关键词,页码,网址,发现时间\r\n"
                                                         u"15800000002,,手机 13700000007,1,http://x/?pn=0,\r\n"));
        WriteExclusionFileList(h.settingsPath(), {called, refused});
        // The old window goes first, so that two windows do not share one settings file and
        // `browser` is not overwritten while its window is alive. The new window has a new run,
        // hence the keyword again.
        h.w.reset();
        h.w = std::make_unique<MainWindow>(scriptedEnvironment(h.browser, h.dir.path()));
        h.w->run().KeywordList = QList<QByteArray>{"k1"};
        h.w->show();
        // The positions of the status panels are compared below, so the window has to be laid out
        // and on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(h.w.get()));
        QCOMPARE(h.w->exclusion->files(), (QStringList{called, refused}));

        // 13700000007 also stands in the CSV, but in the keyword column of another number's row,
        // so it must be listed and not left out.
        h.browser->pageText = QStringLiteral("结果 13900000001 15800000002 13700000007\r\n13900000001\r\n");
        h.w->searchButton->click();
        QVERIFY(h.errors().isEmpty());
        // With files on the list the note appears as soon as the run starts, at 0, before any page
        // has been read.
        QCOMPARE(h.w->statusBar->panelNote(5), QStringLiteral("已排除 0 个"));
        h.tick();
        QCOMPARE(h.listed(), QStringList{QStringLiteral("13700000007")});
        QCOMPARE(h.w->statusBar->panelText(5), QStringLiteral("1"));
        // 去重 is off: met three times, left out three times.
        QCOMPARE(h.w->statusBar->panelNote(5), QStringLiteral("已排除 3 个"));
        // Beside 手机：'s count, and the panels after it moved along.
        QVERIFY(h.w->statusBar->panelRect(6).left() > h.w->statusBar->panelRect(5).left() + 50);
        // One keyword and one page, so a single tick brings the run to its end, and the progress
        // line can give its totals.
        QCOMPARE(h.w->session->progress().state(), RunProgress::State::Finished);
        QVERIFY2(h.w->runProgress->labelText().contains(QStringLiteral("找到 1 个号码，已排除 3 个")),
                 qPrintable(h.w->runProgress->labelText()));
    }

    void aFileThatCannotBeReadStopsTheStartWithItsName()
    {
        Harness h;
        const QString missing = h.dir.filePath(QStringLiteral("拒绝联系.txt"));
        // A path that does not exist is accepted on the list; it is the start of a run that
        // objects to it.
        h.w->exclusion->addFiles({missing});
        h.w->show();
        h.browser->pageText = QStringLiteral("结果 13900000001\r\n");
        h.w->searchButton->click();
        QCOMPARE(h.errors().size(), 1);
        QVERIFY2(h.errors().first().contains(QDir::toNativeSeparators(missing)), qPrintable(h.errors().first()));
        // The refusal comes before anything is loaded. The session stays idle and the button
        // enabled, so the user can put the file right and click again, as the test does next.
        QVERIFY(h.browser->navigations.isEmpty());
        QCOMPARE(h.w->session->progress().state(), RunProgress::State::Idle);
        QVERIFY(h.w->searchButton->isEnabled());

        // Readable now: the run starts and leaves its number out.
        h.file(QStringLiteral("拒绝联系.txt"), "13900000001\r\n");
        // The same window and list as before: the files are read anew at each start, so a repaired
        // file needs no further step.
        h.w->searchButton->click();
        QCOMPARE(h.errors().size(), 1);
        QCOMPARE(h.browser->navigations.size(), 1);
        h.tick();
        QVERIFY(h.listed().isEmpty());
        QCOMPARE(h.w->statusBar->panelNote(5), QStringLiteral("已排除 1 个"));

        // Taken off the list: the next run lists everything and says nothing of it.
        h.w->exclusion->removeFiles({missing});
        h.w->searchButton->click();
        h.tick();
        QCOMPARE(h.listed(), QStringList{QStringLiteral("13900000001")});
        // Empty, and not "已排除 0 个": a count of 0 is shown for a list that left nothing out, no
        // note at all when there is no list.
        QCOMPARE(h.w->statusBar->panelNote(5), QString());
        QVERIFY(!h.w->runProgress->labelText().contains(QStringLiteral("排除")));
        QCOMPARE(ReadExclusionFileList(h.settingsPath()), QStringList{});
    }

    // Everything happens inside the sendEvent() call near the end: the menu opens, the single shot
    // closes it and triggers its action, the dialog runs, and the poll answers and rejects it.
    // Both timers therefore have to be set up before the event is sent.
    void theDialogAddsRemovesAndCountsEachFile()
    {
        Harness h;
        const QString called = h.file(QStringLiteral("已联系.txt"), "13900000001\r\n13900000002\r\n13900000003\r\n");
        const QString refused = h.file(QStringLiteral("拒绝联系.txt"), "号码\r\n15800000002\r\n");
        h.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.w.get()));

        QStringList shownRows;
        QStringList afterRemove;
        QString total;
        bool seen = false;
        // The counts are read aside before the dialog runs: it is answered
        // once it is the modal window.
        QTimer poll;
        // Polled, because the moment at which the dialog becomes modal is not known beforehand;
        // the other timer fires once, as soon as the menu's loop runs.
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, h.w.get(), [&] {
            auto *dialog = qobject_cast<ExclusionListDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before the buttons are clicked, so that an event loop run by one of them
            // cannot enter this lambda a second time.
            poll.stop();
            seen = true;
            QCOMPARE(dialog->windowTitle(), QStringLiteral("排除名单"));
            // Added twice, and once more: on the list once.
            h.openAnswer = {called, refused, h.dir.filePath(QStringLiteral("gone.txt"))};
            // The hook answers the open dialog behind this button with `openAnswer`, which
            // therefore has to be set before each click.
            dialog->addButton->click();
            h.openAnswer = {called};
            dialog->addButton->click();
            for (int i = 0; i < dialog->fileList->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *item = dialog->fileList->topLevelItem(i);
                // File name and count in one string, such as "已联系.txt 3"; the directory is dropped
                // because it differs from run to run.
                shownRows << QFileInfo(item->text(0)).fileName() + QLatin1Char(' ') + item->text(1);
            }
            total = dialog->findChild<QLabel *>(QStringLiteral("exclusionTotal"))->text();
            // With no row selected there is nothing to remove, so the button has to be disabled;
            // selecting the first row below is what enables it.
            QVERIFY(!dialog->removeButton->isEnabled());
            dialog->fileList->topLevelItem(0)->setSelected(true);
            dialog->removeButton->click();
            for (int i = 0; i < dialog->fileList->topLevelItemCount(); ++i)
                afterRemove << QFileInfo(dialog->fileList->topLevelItem(i)->text(0)).fileName();
            // Leaving by reject does not undo the changes: the settings file is compared below
            // with the list as it stood here.
            dialog->reject();
        });
        poll.start();
        // From the list's menu.
        QTimer::singleShot(0, h.w.get(), [] {
            // The action is looked up while the menu is open, but triggered after it has closed:
            // the dialog it opens needs to become the active modal window without a popup in
            // front.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QAction *action = menu ? menu->findChild<QAction *>(QStringLiteral("exclusionListAction")) : nullptr;
            if (menu)
                menu->close();
            if (action)
                action->trigger();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 5),
                                h.w->resultList->viewport()->mapToGlobal(QPoint(20, 5)));
        QApplication::sendEvent(h.w->resultList->viewport(), &event);
        // Shows that the poll did meet the dialog. The lists below are filled there alone.
        QVERIFY(seen);
        QCOMPARE(shownRows, (QStringList{QStringLiteral("已联系.txt 3"), QStringLiteral("拒绝联系.txt 1"),
                                         QStringLiteral("gone.txt 无法读取")}));
        // 3 and 1 make 4. The header line of the second file is no number, and the unreadable file
        // adds nothing to the sum but is reported beside it.
        QVERIFY2(total.contains(QStringLiteral("4 个号码")) && total.contains(QStringLiteral("有 1 个文件无法读取")),
                 qPrintable(total));
        QCOMPARE(afterRemove, (QStringList{QStringLiteral("拒绝联系.txt"), QStringLiteral("gone.txt")}));
        // Kept at once, as the dialog left it.
        QCOMPARE(ReadExclusionFileList(h.settingsPath()),
                 (QStringList{refused, h.dir.filePath(QStringLiteral("gone.txt"))}));
        // An unreadable file is marked in its own row here, without an error box; the box is kept
        // for the start of a run.
        QVERIFY(h.errors().isEmpty());
    }
};

QTEST_MAIN(TestExclusionCommands)
#include "tst_exclusioncommands.moc"
