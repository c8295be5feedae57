// Before 导入 or 搜索 empties the result list, numbers no save has written
// are asked about: 保存 writes them first (and the list goes only once the
// file is written), 不保存 lets them go, 取消 changes nothing. A saved or
// empty list goes without a question. Numbers given back after a crash count
// as unsaved. The real window with a scripted browser; the dialogs are
// answered by the hook.
#include "support/Files.h"
#include "support/ScriptedBrowser.h"

#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "app/FileCommands.h"
#include "files/TextLines.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "search/SearchSession.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using Dialogs::Answer;
using Dialogs::Request;
using Numbers = QList<QByteArray>;

namespace {

const QByteArray A = "13900000001";
const QByteArray B = "15800000002";
const QByteArray C = "18600000003";

enum class ListState { Found, Restored, Saved, SavedThenOneMore, Empty };
enum class Command { Import, Search };
// What the user answers the question, and then the save dialog.
enum class Reply { Save, SaveDialogCancelled, Discard, Cancel };

struct Harness
{
    QTemporaryDir dir;
    ScriptedBrowser *browser = nullptr;
    std::unique_ptr<MainWindow> w;
    QList<Request> shown;
    Reply reply = Reply::Cancel;
    QString savePath;

    Harness()
    {
        savePath = dir.filePath(QStringLiteral("saved.txt"));
        Dialogs::setHook([this](const Request &r) {
            shown.append(r);
            Answer a;
            switch (r.kind) {
            case Request::Input:
                a.value = QStringLiteral("0");
                break;
            case Request::OpenFile:
                a.files = {dir.filePath(QStringLiteral("keywords.txt"))};
                break;
            case Request::SaveOrDiscard:
                a.button = reply == Reply::Discard ? Answer::No
                           : reply == Reply::Cancel ? Answer::Cancel
                                                    : Answer::Yes;
                break;
            case Request::SaveFile:
                a.button = reply == Reply::SaveDialogCancelled ? Answer::Cancel : Answer::Ok;
                a.files = {savePath};
                break;
            default:
                break;
            }
            return a;
        });
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("keywords.txt")), "new1\r\nnew2\r\n"));
    }
    ~Harness() { Dialogs::setHook({}); }

    void open()
    {
        WindowEnvironment env = scriptedEnvironment(browser, dir.path());
        env.keepListJournal = true;
        w = std::make_unique<MainWindow>(env);
    }
    // A run that lists `numbers` from one page.
    void find(const Numbers &numbers)
    {
        QString text;
        for (const QByteArray &n : numbers)
            text += QStringLiteral("电话 ") + QLatin1String(n) + QStringLiteral("\r\n");
        browser->pageText = text;
        w->run().KeywordList = {"k"};
        w->searchButton->click();
        for (int tick = 0; tick < 5 && running(); ++tick)
            runGuarded([this] { w->session->tick(); });
        QVERIFY(!running());
    }
    void save(Reply answer = Reply::Save)
    {
        const Reply before = std::exchange(reply, answer);
        w->saveButton->click();
        QTRY_VERIFY(!w->files->isSaving());
        reply = before;
    }
    bool running() const { return w->stopButton->isEnabled(); }
    Numbers listed() const { return w->resultModel->numbers(); }
    QList<Request> requests(Request::Kind kind) const
    {
        QList<Request> out;
        for (const Request &r : shown)
            if (r.kind == kind)
                out.append(r);
        return out;
    }
};

} // namespace

class TestUnsavedList : public QObject
{
    Q_OBJECT

private slots:
    void listIsAskedAboutBeforeItIsEmptied_data()
    {
        QTest::addColumn<ListState>("state");
        QTest::addColumn<Command>("command");
        QTest::addColumn<Reply>("reply");

        const std::pair<ListState, const char *> states[] = {
            {ListState::Found, "found"},
            {ListState::Restored, "restored after a crash"},
            {ListState::Saved, "saved since its last number"},
            {ListState::SavedThenOneMore, "one number found after the save"},
            {ListState::Empty, "empty"},
        };
        const std::pair<Command, const char *> commands[] = {{Command::Import, "导入"}, {Command::Search, "搜索"}};
        const std::pair<Reply, const char *> replies[] = {
            {Reply::Save, "保存"},
            {Reply::SaveDialogCancelled, "保存, then the save dialog cancelled"},
            {Reply::Discard, "不保存"},
            {Reply::Cancel, "取消"},
        };
        for (const auto &[state, stateName] : states)
            for (const auto &[command, commandName] : commands)
                for (const auto &[reply, replyName] : replies)
                    QTest::addRow("%s list, %s, %s", stateName, commandName, replyName) << state << command << reply;
    }

    void listIsAskedAboutBeforeItIsEmptied()
    {
        QFETCH(ListState, state);
        QFETCH(Command, command);
        QFETCH(Reply, reply);

        Harness h;
        if (state == ListState::Restored)
            QVERIFY(writeBytes(h.dir.filePath(QStringLiteral("harvelo-journal.txt")), A + "\r\n" + B + "\r\n"));
        h.open();
        Numbers before;
        int unsaved = 0;
        switch (state) {
        case ListState::Found:
            h.find({A, B});
            before = {A, B};
            unsaved = 2;
            break;
        case ListState::Restored:
            before = {A, B};
            unsaved = 2;
            break;
        case ListState::Saved:
            h.find({A, B});
            h.save();
            before = {A, B};
            break;
        case ListState::SavedThenOneMore:
            h.find({A, B});
            h.save();
            // A second run empties the saved list without a question and lists C.
            h.find({C});
            before = {C};
            unsaved = 1;
            break;
        case ListState::Empty:
            break;
        }
        QCOMPARE(h.listed(), before);
        const QString countBefore = h.w->panelText(5);
        QCOMPARE(countBefore, before.isEmpty() ? QString() : QString::number(before.size()));
        QFile::remove(h.savePath);
        h.shown.clear();
        const QString fileShown = h.w->keywordFileEdit->text();
        const auto keywordsBefore = h.w->run().KeywordList;

        h.reply = reply;
        h.browser->pageText = QString();
        if (command == Command::Import) {
            h.w->importButton->click();
        } else {
            h.w->run().KeywordList = {"k"};
            h.w->searchButton->click();
        }
        // 保存 writes aside: the list goes once the file is written.
        QTRY_VERIFY(!h.w->files->isSaving());

        const QList<Request> questions = h.requests(Request::SaveOrDiscard);
        const bool asked = unsaved > 0;
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(questions.first().text, QStringLiteral("列表中有 %1 个号码尚未保存。").arg(unsaved));
            QCOMPARE(questions.first().title, QStringLiteral("确认"));
        }
        QVERIFY(h.requests(Request::Error).isEmpty());

        const bool saveDialogShown = asked && (reply == Reply::Save || reply == Reply::SaveDialogCancelled);
        QCOMPARE(h.requests(Request::SaveFile).size(), saveDialogShown ? 1 : 0);
        const bool saved = asked && reply == Reply::Save;
        QCOMPARE(QFile::exists(h.savePath), saved);
        if (saved)
            QCOMPARE(ReadTextLines(h.savePath).toList(), before);

        const bool emptied = !asked || reply == Reply::Save || reply == Reply::Discard;
        if (emptied) {
            QCOMPARE(h.listed(), Numbers{});
            QCOMPARE(h.w->panelText(5), QStringLiteral("0"));
            if (command == Command::Import) {
                QCOMPARE(h.w->run().KeywordList.toList(), (Numbers{"new1", "new2"}));
                QCOMPARE(h.w->keywordFileEdit->text(), QDir::toNativeSeparators(h.dir.filePath(QStringLiteral("keywords.txt"))));
                QCOMPARE(h.w->panelText(1), QStringLiteral("2"));
            } else {
                QVERIFY(h.running());
                QCOMPARE(h.requests(Request::Input).size(), 1);
            }
        } else {
            // 取消, or no file chosen to save to: as if the command had not been given.
            QCOMPARE(h.listed(), before);
            QCOMPARE(h.w->panelText(5), countBefore);
            QCOMPARE(h.w->keywordFileEdit->text(), fileShown);
            QCOMPARE(h.w->run().KeywordList, command == Command::Import ? keywordsBefore : LineList{"k"});
            QVERIFY(!h.w->session->pacingTimer().isActive());
            QVERIFY(h.requests(Request::Input).isEmpty());
        }
    }

    // A save that fails (the folder is gone) keeps the list: the numbers are
    // in no file yet.
    void failedSaveKeepsTheList()
    {
        Harness h;
        h.open();
        h.find({A, B});
        h.savePath = h.dir.filePath(QStringLiteral("missing/saved.txt"));
        h.reply = Reply::Save;
        h.w->importButton->click();
        QTRY_VERIFY(!h.w->files->isSaving());
        QCOMPARE(h.requests(Request::SaveOrDiscard).size(), 1);
        QCOMPARE(h.requests(Request::Error).size(), 1);
        QCOMPARE(h.listed(), (Numbers{A, B}));
        QCOMPARE(h.w->run().KeywordList.toList(), Numbers{"k"});
        // Still unsaved: asked again.
        h.reply = Reply::Discard;
        h.w->importButton->click();
        QCOMPARE(h.requests(Request::SaveOrDiscard).size(), 2);
        QCOMPARE(h.listed(), Numbers{});
    }
};

QTEST_MAIN(TestUnsavedList)
#include "tst_unsavedlist.moc"
