// The keyword list builder as the user meets it: opened from the main window,
// building the list, saving it through the save dialog (answered by the
// test), and the saved file read back by the Import command.
#include "app/FileCommands.h"
#include "app/KeywordBuilderDialog.h"
#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "files/KeywordBuilder.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "search/SearchSession.h"
#include "support/Files.h"
#include "support/RefusedNewFiles.h"
#include "support/ScriptedBrowser.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using Dialogs::Answer;
using Dialogs::Request;

namespace {
QByteArray gbk(const char16_t *text) { return Ansi::fromUnicode(QStringView(text)); }

const QString ListName = QStringLiteral("搜索关键词列表文件.txt");
}

class TestKeywordBuilder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<Request> m_requests;
    QStringList m_answers; // files to choose, in order; an empty string cancels
    bool m_exeDirWritable = true;
    std::unique_ptr<KeywordBuilderDialog> m_builder;

    BuilderEnvironment environment()
    {
        BuilderEnvironment env;
        env.exeDir = m_dir.path();
        env.homeDir = m_dir.filePath(QStringLiteral("home"));
        env.canCreateFiles = [this](const QString &folder) {
            return folder == m_dir.path() ? m_exeDirWritable : true;
        };
        return env;
    }

    QList<Request> requestsOf(Request::Kind kind) const
    {
        QList<Request> found;
        for (const Request &r : m_requests)
            if (r.kind == kind)
                found.append(r);
        return found;
    }

    // What the dialog writes for the list box as it stands.
    QByteArray saveAs(const QString &path)
    {
        m_answers = {path};
        m_builder->saveButton->click();
        return fileBytes(path);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        m_requests.clear();
        m_answers.clear();
        m_exeDirWritable = true;
        Dialogs::setHook([this](const Request &r) {
            m_requests.append(r);
            Answer a;
            if (r.kind == Request::SaveFile || r.kind == Request::OpenFile) {
                const QString file = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
                a.button = file.isEmpty() ? Answer::Cancel : Answer::Ok;
                if (!file.isEmpty())
                    a.files = QStringList{file};
            } else if (r.kind == Request::Input) {
                a.value = QStringLiteral("0"); // a search starts at the first keyword
            }
            return a;
        });
        m_builder = std::make_unique<KeywordBuilderDialog>(nullptr, environment());
    }

    void cleanup()
    {
        m_builder.reset();
        Dialogs::setHook(nullptr);
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(m_dir.filePath(name));
    }

    void dialogAsDrawn()
    {
        KeywordBuilderDialog &b = *m_builder;
        QCOMPARE(b.windowTitle(), QStringLiteral("创建关键词列表文件"));
        QCOMPARE(b.size(), QSize(310, 238)); // 318 x 272 with its frame
        QVERIFY(b.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(b.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                     | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(b.wordsLabel->text(), QStringLiteral("产品分类词语"));
        QCOMPARE(b.wordsLabel->pos(), QPoint(40, 8));
        QCOMPARE(b.markersLabel->text(), QStringLiteral("手机搜索标志"));
        QCOMPARE(b.markersLabel->pos(), QPoint(200, 8));
        QCOMPARE(b.listLabel->text(), QStringLiteral("百度搜索关键词列表文件内容"));
        QCOMPARE(b.listLabel->pos(), QPoint(72, 104));
        QCOMPARE(b.wordsEdit->geometry(), QRect(8, 24, 137, 65));
        QCOMPARE(b.markersEdit->geometry(), QRect(168, 24, 137, 65));
        QCOMPARE(b.listEdit->geometry(), QRect(8, 120, 297, 73));
        for (QPlainTextEdit *box : {b.wordsEdit, b.markersEdit, b.listEdit}) {
            QVERIFY(!box->isReadOnly());
            QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }
        QCOMPARE(b.buildButton->text(), QStringLiteral("创建"));
        QCOMPARE(b.buildButton->geometry(), QRect(72, 204, 65, 25));
        QCOMPARE(b.saveButton->text(), QStringLiteral("保存"));
        QCOMPARE(b.saveButton->geometry(), QRect(176, 204, 65, 25));
        for (QToolButton *button : {b.buildButton, b.saveButton}) {
            QVERIFY(button->autoRaise());
            QVERIFY(!button->icon().pixmap(16, 16).isNull());
        }
        QCOMPARE(b.wordsEdit->toPlainText(), QStringLiteral("广州 服装\n广州 服饰\n广州 制衣\n广州 时装"));
        QCOMPARE(b.markersEdit->toPlainText(), QStringLiteral("手机："));
        QCOMPARE(b.listEdit->toPlainText(), QString());
    }

    // Owned by the main window, the dialog reads in the window's font.
    void fontOfTheMainWindow()
    {
        ScriptedBrowser *browser = nullptr;
        MainWindow window(scriptedEnvironment(browser, m_dir.path()));
        auto *builder = new KeywordBuilderDialog(&window, environment());
        QCOMPARE(builder->font().pixelSize(), 12);
        QCOMPARE(builder->font().families().value(0), QStringLiteral("宋体"));
        QCOMPARE(builder->listEdit->font().families(), window.font().families());
    }

    // The list box's text goes to the file byte for byte, in GBK, with CR LF
    // breaks: a built list ends with one, the user's own text as typed.
    void savedBytes_data()
    {
        QTest::addColumn<QString>("words");   // empty: keep the initial lines
        QTest::addColumn<QString>("markers"); // empty: keep the initial line
        QTest::addColumn<int>("builds");
        QTest::addColumn<QString>("typed");   // replaces the list box after building
        QTest::addColumn<QByteArray>("bytes");

        const QByteArray initial = gbk(u"广州 服装 手机：\r\n广州 服饰 手机：\r\n广州 制衣 手机：\r\n广州 时装 手机：\r\n");
        QTest::newRow("the initial lines, built") << QString() << QString() << 1 << QString() << initial;
        QTest::newRow("built twice, the same list") << QString() << QString() << 2 << QString() << initial;
        QTest::newRow("three words by two markers")
            << QStringLiteral("w1\nw2\nw3\n") << QStringLiteral("m1\nm2") << 1 << QString()
            << QByteArray("w1 m1\r\nw1 m2\r\nw2 m1\r\nw2 m2\r\nw3 m1\r\nw3 m2\r\n");
        QTest::newRow("an empty line between markers")
            << QStringLiteral("w") << QStringLiteral("m1\n\nm2") << 1 << QString()
            << QByteArray("w m1\r\nw \r\nw m2\r\n");
        QTest::newRow("edited, no final break")
            << QString() << QString() << 1 << QStringLiteral("上海 女装 手机：\n北京") << gbk(u"上海 女装 手机：\r\n北京");
        QTest::newRow("a character GBK lacks becomes ?")
            << QString() << QString() << 0 << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    }

    void savedBytes()
    {
        QFETCH(QString, words);
        QFETCH(QString, markers);
        QFETCH(int, builds);
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        if (!words.isEmpty())
            m_builder->wordsEdit->setPlainText(words);
        if (!markers.isEmpty())
            m_builder->markersEdit->setPlainText(markers);
        for (int i = 0; i < builds; ++i)
            m_builder->buildButton->click();
        if (!typed.isEmpty())
            m_builder->listEdit->setPlainText(typed);
        QCOMPARE(saveAs(m_dir.filePath(ListName)), bytes);
        QCOMPARE(requestsOf(Request::Error).size(), 0);
    }

    // Keys typed into the boxes, Enter included, reach the file as CR LF.
    void typedText()
    {
        m_builder->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_builder.get()));
        m_builder->wordsEdit->clear();
        m_builder->markersEdit->clear();
        QTest::keyClicks(m_builder->wordsEdit, QStringLiteral("ab"));
        QTest::keyClick(m_builder->wordsEdit, Qt::Key_Return);
        QTest::keyClicks(m_builder->wordsEdit, QStringLiteral("cd"));
        QTest::keyClick(m_builder->wordsEdit, Qt::Key_Return);
        QTest::keyClicks(m_builder->markersEdit, QStringLiteral("x"));
        m_builder->buildButton->click();
        QCOMPARE(saveAs(m_dir.filePath(ListName)), QByteArray("ab x\r\ncd x\r\n"));
        QTest::keyClick(m_builder->listEdit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(m_builder->listEdit, QStringLiteral("ef"));
        QCOMPARE(saveAs(m_dir.filePath(ListName)), QByteArray("ab x\r\ncd x\r\nef"));
    }

    // An empty word list builds an empty list, and that saves as an empty file.
    void emptyListSavesEmptyFile()
    {
        m_builder->listEdit->setPlainText(QStringLiteral("old"));
        m_builder->wordsEdit->clear();
        m_builder->buildButton->click();
        QCOMPARE(m_builder->listEdit->toPlainText(), QString());
        const QString path = m_dir.filePath(ListName);
        QVERIFY(writeBytes(path, "an older, longer file"));
        QCOMPARE(saveAs(path), QByteArray());
        QVERIFY(QFileInfo::exists(path));
    }

    // The same folder and name are proposed at every save, whatever was
    // chosen before; the home folder where the executable's cannot take files.
    void saveDialogAsked_data()
    {
        QTest::addColumn<bool>("exeDirWritable");
        QTest::addColumn<QString>("folder"); // relative to the test's folder
        QTest::newRow("executable's folder") << true << QString();
        QTest::newRow("home folder when that is closed") << false << QStringLiteral("home");
    }

    void saveDialogAsked()
    {
        QFETCH(bool, exeDirWritable);
        QFETCH(QString, folder);
        m_exeDirWritable = exeDirWritable;
        m_builder->buildButton->click();
        saveAs(m_dir.filePath(QStringLiteral("other.txt")));
        m_answers = {QString()}; // cancelled this time
        m_builder->saveButton->click();
        const QList<Request> asked = requestsOf(Request::SaveFile);
        QCOMPARE(asked.size(), 2);
        for (const Request &r : asked) {
            QCOMPARE(r.title, QStringLiteral("生成搜索关键词列表文件"));
            QCOMPARE(r.filter, QStringLiteral("Text files(*.txt)|*.txt|All files(*.*)|*.*"));
            QCOMPARE(r.defaultSuffix, QStringLiteral("txt"));
            QCOMPARE(r.directory, folder.isEmpty() ? m_dir.path() : m_dir.filePath(folder));
            QCOMPARE(r.fileName, ListName);
        }
    }

    void cancelWritesNothing()
    {
        m_builder->buildButton->click();
        const QString before = m_builder->listEdit->toPlainText();
        m_answers = {QString()};
        m_builder->saveButton->click();
        QCOMPARE(requestsOf(Request::SaveFile).size(), 1);
        QCOMPARE(requestsOf(Request::Error).size(), 0);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(m_builder->listEdit->toPlainText(), before);
    }

    // 9,000 words by 5,000 markers would make 45 million lines: refused with
    // their number, and the list box keeps what it showed instead of
    // standing empty.
    void listTooBigIsRefusedAndSaid()
    {
        m_builder->buildButton->click();
        const QString before = m_builder->listEdit->toPlainText();
        QVERIFY(!before.isEmpty());
        m_builder->wordsEdit->setPlainText(QStringList(9000, QStringLiteral("广州服装")).join(u'\n'));
        m_builder->markersEdit->setPlainText(QStringList(5000, QStringLiteral("手机：")).join(u'\n'));
        m_builder->buildButton->click();
        const QList<Request> errors = requestsOf(Request::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().text.startsWith(QStringLiteral("关键字列表将有 45000000 行、")), qPrintable(errors.first().text));
        QCOMPARE(m_builder->listEdit->toPlainText(), before);
    }

    // A file that cannot be created is reported by the default error handler
    // and the dialog keeps everything.
    void folderThatDoesNotExist()
    {
        m_builder->buildButton->click();
        const QString before = m_builder->listEdit->toPlainText();
        const QString path = m_dir.filePath(QStringLiteral("nofolder/") + ListName);
        m_answers = {path};
        m_builder->saveButton->click();
        const QList<Request> errors = requestsOf(Request::Error);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().text, QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path) + u'.');
        QCOMPARE(m_builder->listEdit->toPlainText(), before);
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("nofolder"))));
    }

    // A folder that takes no new files, the list file in it the user's own:
    // 保存 writes over it in place instead of refusing it.
    void saveInAFolderClosedToNewFiles()
    {
#ifdef HARVELO_CAN_REFUSE_NEW_FILES
        m_builder->buildButton->click();
        QTemporaryDir closed;
        QVERIFY(closed.isValid());
        const QString path = closed.filePath(ListName);
        QVERIFY(writeBytes(path, QByteArray(4000, 'x')));
        QByteArray saved;
        {
            const NewFileRefusal refusal(closed.path());
            saved = saveAs(path);
        }
        QCOMPARE(requestsOf(Request::Error).size(), 0);
        QVERIFY(saved.startsWith(Ansi::fromUnicode(u"广州 服装 手机：")));
        QVERIFY(!saved.contains('x'));
        QCOMPARE(QDir(closed.path()).entryList(QDir::Files | QDir::Hidden), QStringList{ListName});
#else
        QSKIP("needs the C library's open64 to stand in for");
#endif
    }

    // Through the main window: 创建 opens the dialog modally; its list is built
    // and saved there; closing hides it with its contents; the saved file
    // imports as exactly the built lines.
    void fromTheMainWindowToImport()
    {
        ScriptedBrowser *browser = nullptr;
        MainWindow window(scriptedEnvironment(browser, m_dir.path()));
        auto *builder = new KeywordBuilderDialog(&window, environment());
        window.files->keywordBuilder = builder;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        builder->wordsEdit->setPlainText(QStringLiteral("深圳 电子\n东莞 五金\n"));
        builder->markersEdit->setPlainText(QStringLiteral("手机：\n电话："));

        const QString path = m_dir.filePath(ListName);
        bool sawModal = false;
        bool stayedOpen = false;
        QPoint firstAt;
        QPoint placed;
        QTimer::singleShot(0, this, [&] {
            // Modal to the window only: the tray icon stays usable.
            sawModal = QApplication::activeModalWidget() == builder && builder->windowModality() == Qt::WindowModal;
            firstAt = builder->pos();
            builder->buildButton->click();
            m_answers = {path};
            builder->saveButton->click();
            stayedOpen = builder->isVisible();
            builder->move(builder->pos() + QPoint(23, 17));
            placed = builder->pos();
            builder->close();
        });
        window.builderButton->click(); // returns when the dialog is closed
        QVERIFY(sawModal);
        QVERIFY(stayedOpen);
        const QRect area = window.screen()->availableGeometry();
        QCOMPARE(firstAt, QPoint(area.x() + (area.width() - 318) / 2, area.y() + (area.height() - 272) / 2));
        QVERIFY(!builder->isVisible());

        const QList<QByteArray> lines{gbk(u"深圳 电子 手机："), gbk(u"深圳 电子 电话："), gbk(u"东莞 五金 手机："),
                                      gbk(u"东莞 五金 电话：")};
        QCOMPARE(fileBytes(path), lines.join("\r\n") + "\r\n");

        // Shown again: the same contents, at the place it was left.
        QString shownList;
        QPoint shownAt;
        QTimer::singleShot(0, this, [&] {
            shownList = builder->listEdit->toPlainText();
            shownAt = builder->pos();
            builder->close();
        });
        window.builderButton->click();
        QCOMPARE(shownList, Ansi::toUnicode(QByteArray(lines.join("\n") + "\n")));
        QCOMPARE(shownAt, placed);

        m_answers = {path};
        window.importButton->click();
        QCOMPARE(requestsOf(Request::Error).size(), 0);
        QCOMPARE(window.run().KeywordList, lines);
        QCOMPARE(window.panelText(1), QStringLiteral("4"));
    }

    // Modal for the main window, not for the search: pages are still read
    // and requested while the builder is open.
    void aRunGoesOnWhileOpen()
    {
        ScriptedBrowser *browser = nullptr;
        MainWindow window(scriptedEnvironment(browser, m_dir.path()));
        auto *builder = new KeywordBuilderDialog(&window, environment());
        window.files->keywordBuilder = builder;
        window.run().KeywordList = {"k1", "k2"};
        browser->pageText = QStringLiteral("结果 13900000001\r\n");
        window.searchButton->click();
        QCOMPARE(browser->navigations.size(), 1);
        window.session->pacingTimer().start(1); // the first page is due now, not in ten seconds

        qsizetype requestedWhileOpen = 0;
        QTimer::singleShot(0, this, [&] {
            (void)QTest::qWaitFor([&] { return browser->navigations.size() >= 2; }, 5000);
            requestedWhileOpen = browser->navigations.size();
            builder->close();
        });
        window.builderButton->click();
        QCOMPARE(requestedWhileOpen, 2); // k1's only page read, k2's first page asked for
        QCOMPARE(window.resultModel->count(), 1);
    }
};

QTEST_MAIN(TestKeywordBuilder)
#include "tst_keywordbuilder.moc"
