// The Import command through the real window, with the file dialog answered
// by the test.
#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "base/AnsiText.h"
#include "files/TextLines.h"
#include "platform/Dialogs.h"
#include "support/FifoWriter.h"
#include "support/ScriptedBrowser.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using Dialogs::Answer;
using Dialogs::Request;

class TestKeywordImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ScriptedBrowser *m_browser = nullptr;
    std::unique_ptr<MainWindow> m_window;
    QList<Request> m_requests;
    QStringList m_answers; // files to choose, in order; an empty string cancels

    // Stops the whole run through qFatal when the fixture can't be written, because QVERIFY leaves
    // with a bare return and so can't be used in a function that returns a value. The file is
    // closed when f goes out of scope, before the caller uses the path.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            qFatal("cannot write fixture");
        return path;
    }

    // Puts the window in a state an import must either replace or keep.
    void fillWindow()
    {
        m_window->keywordFileEdit->setText(QStringLiteral("old.txt"));
        // The 9 deliberately disagrees with the one-entry list below, so a recount that should not
        // have happened would show up as 1.
        m_window->setPanelText(1, QStringLiteral("9"));
        m_window->setPanelText(3, QStringLiteral("37"));
        m_window->setPanelText(5, QStringLiteral("1"));
        m_window->run().KeywordList = {"old"};
        m_window->run().KeywordIndex = 37;
        m_window->run().FoundCount = 1;
        m_window->resultModel->appendNumber("13800000000");
    }

    QList<Request> errors() const
    {
        QList<Request> found;
        for (const Request &r : m_requests)
            if (r.kind == Request::Error)
                found.append(r);
        return found;
    }

    // click() runs the whole import before it returns, hook calls included, so a test can compare
    // the results on the next line.
    void import() { m_window->importButton->click(); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_requests.clear();
        m_answers.clear();
        Dialogs::setHook([this](const Request &r) {
            m_requests.append(r);
            Answer a;
            if (r.kind == Request::OpenFile) {
                const QString file = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
                a.button = file.isEmpty() ? Answer::Cancel : Answer::Ok;
                if (!file.isEmpty())
                    a.files = QStringList{file};
            }
            // The list of fillWindow() is let go; the question has tests of its own.
            if (r.kind == Request::SaveOrDiscard)
                a.button = Answer::No;
            return a;
        });
        m_window = std::make_unique<MainWindow>(scriptedEnvironment(m_browser, m_dir.path()));
    }

    void cleanup()
    {
        // The window goes first, while the hook can still answer; the hook captures this and must
        // not outlive the test.
        m_window.reset();
        Dialogs::setHook(nullptr);
    }

    void importFillsTheList_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QList<QByteArray>>("lines");
        const QByteArray a = Ansi::fromUnicode(u"广州 服装");
        // The two keywords differ only in their last character, and the final CR LF must not add
        // an empty third entry.
        const QByteArray b = Ansi::fromUnicode(u"广州 服饰");
        QTest::newRow("two keywords, CR LF") << a + "\r\n" + b + "\r\n" << QStringLiteral("2")
                                             << QList<QByteArray>{a, b};
        // The panel's count and the list follow different line rules: a lone CR separates entries
        // in the list but not in the count, so "a\rb\rc" gives 1 and three entries.
        QTest::newRow("CR alone: one counted, three listed") << QByteArray("a\rb\rc") << QStringLiteral("1")
                                                             << QList<QByteArray>{"a", "b", "c"};
        // The length 9 is needed because the constructor would otherwise stop at the NUL. The
        // literal is split after \x1A, or the b would be read as a further hex digit. Expected are
        // a count of 1, two list entries with Ctrl-Z kept as the first byte of the second, and
        // nothing of the c behind the NUL.
        QTest::newRow("NUL and Ctrl-Z") << QByteArray("a\r\n\x1A" "b\r\n\0c", 9) << QStringLiteral("1")
                                        << QList<QByteArray>{"a", "\x1A" "b"};
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("0") << QList<QByteArray>{};
    }

    void importFillsTheList()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, count);
        QFETCH(QList<QByteArray>, lines);
        fillWindow();
        const QString path = writeFile(QStringLiteral("keywords.txt"), content);
        m_answers = {path};
        import();

        QCOMPARE(errors().size(), 0);
        QCOMPARE(m_window->keywordFileEdit->text(), QDir::toNativeSeparators(path));
        QCOMPARE(m_window->panelText(1), count);
        QCOMPARE(m_window->run().KeywordList.toList(), lines);
        QCOMPARE(m_window->resultModel->count(), 0);
        // The count beside "手机：" is the emptied list's.
        QCOMPARE(m_window->run().FoundCount, 0);
        QCOMPARE(m_window->panelText(5), QStringLiteral("0"));
        // What the import leaves alone.
        QCOMPARE(m_window->run().KeywordIndex, 37);
        QCOMPARE(m_window->panelText(3), QStringLiteral("37"));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("harvelo.ini"))));
    }

    void dialogAsDescribed()
    {
        const QString first = writeFile(QStringLiteral("a.txt"), "a\r\n");
        const QString second = writeFile(QStringLiteral("b.txt"), "b\r\nc\r\n");
        m_answers = {first, second};
        import();
        import();
        // Two requests for two imports also rules out an error box, since the hook logs every kind
        // of request.
        QCOMPARE(m_requests.size(), 2);
        for (const Request &r : m_requests) {
            QCOMPARE(r.kind, Request::OpenFile);
            QCOMPARE(r.title, QStringLiteral("导入关键字列表文件"));
            QCOMPARE(r.filter, QStringLiteral("Text files(*.txt)|*.txt|All files(*.*)|*.*"));
            QCOMPARE(r.defaultSuffix, QStringLiteral("txt"));
            QCOMPARE(r.directory, m_dir.path());
        }
        // The keyword box of a new window is empty, so the first dialog has no name to propose.
        QCOMPARE(m_requests[0].fileName, QString());
        QCOMPARE(m_requests[1].fileName, first); // the previous choice is proposed
        // The second file replaces the first one's entry: "a" is gone and the count is 2, not 3.
        QCOMPARE(m_window->run().KeywordList.toList(), (QList<QByteArray>{"b", "c"}));
        QCOMPARE(m_window->panelText(1), QStringLiteral("2"));
    }

    void cancelChangesNothing()
    {
        fillWindow();
        m_answers = {QString()};
        import();
        // Only the file dialog was shown; a cancel brings up no message after it.
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_window->keywordFileEdit->text(), QStringLiteral("old.txt"));
        QCOMPARE(m_window->panelText(1), QStringLiteral("9"));
        QCOMPARE(m_window->run().KeywordList.toList(), QList<QByteArray>{"old"});
        QCOMPARE(m_window->resultModel->count(), 1);
    }

    void unreadableFileLeavesTheLists_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("shown");
        QTest::newRow("missing file") << QStringLiteral("missing.txt") << QStringLiteral("File not found.");
        // Here the folder itself is absent, which gives a different message from a missing file in
        // a folder that exists.
        QTest::newRow("missing folder") << QStringLiteral("nofolder/k.txt") << QStringLiteral("Invalid filename.");
        // chmod does not keep root out, so a folder stands in for an unreadable file.
        QTest::newRow("a folder") << QStringLiteral("sub") << QStringLiteral("File access denied.");
    }

    void unreadableFileLeavesTheLists()
    {
        QFETCH(QString, relative);
        QFETCH(QString, shown);
        // mkpath also succeeds when the folder is already there, so each row can call it on the
        // shared m_dir.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
        fillWindow();
        const QString path = m_dir.filePath(relative);
        m_answers = {path};
        import();
        QCOMPARE(errors().size(), 1);
        QCOMPARE(errors().first().text, shown);
        // The box shows the list's file again: 进程 would write it as the list's.
        QCOMPARE(m_window->keywordFileEdit->text(), QStringLiteral("old.txt"));
        QCOMPARE(m_window->panelText(1), QStringLiteral("9"));
        QCOMPARE(m_window->run().KeywordList.toList(), QList<QByteArray>{"old"});
        QCOMPARE(m_window->resultModel->count(), 1);
    }

    // What is not a regular file is refused before a byte of it is read: a
    // FIFO (its writer here answers every reader, so a program that reads it
    // takes its lines), a link to a device; and a file past the bound is
    // refused before it is read. Nothing the window showed is changed.
    void refusedFileLeavesTheLists_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");
        // Starts with a space because the message is the file's native path followed by this text.
        const QString notRegular = QStringLiteral(" 不是普通文件，不能作为关键字列表文件导入.");
        QTest::newRow("a FIFO") << QStringLiteral("fifo") << notRegular;
        QTest::newRow("a link to /dev/null") << QStringLiteral("device") << notRegular;
        QTest::newRow("one byte past the bound")
            << QStringLiteral("big")
            << QStringLiteral(" 有 %1 字节，超过了关键字列表文件 %2 字节的上限，未导入.")
                   .arg(MaxKeywordFileSize + 1)
                   .arg(MaxKeywordFileSize);
    }

    void refusedFileLeavesTheLists()
    {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        const QString path = m_dir.filePath(QStringLiteral("keywords-") + kind + QStringLiteral(".txt"));
        // Stays null for the kinds that need no writer, which the check on answered() relies on.
        std::unique_ptr<FifoWriter> writer;
        if (kind == QStringLiteral("fifo")) {
            writer = std::make_unique<FifoWriter>(path, "k1\r\nk2\r\n");
            QVERIFY(writer->made());
        } else if (kind == QStringLiteral("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        } else {
            QFile big(path); // sparse: no disk space taken
            QVERIFY(big.open(QIODevice::WriteOnly));
            // Growing the empty file to the bound plus one makes it the smallest size that must be
            // refused.
            QVERIFY(big.resize(MaxKeywordFileSize + 1));
        }
        fillWindow();
        m_answers = {path};
        import();
        QCOMPARE(errors().size(), 1);
        QCOMPARE(errors().first().text, QDir::toNativeSeparators(path) + shown);
        QCOMPARE(m_window->keywordFileEdit->text(), QStringLiteral("old.txt"));
        QCOMPARE(m_window->panelText(1), QStringLiteral("9"));
        QCOMPARE(m_window->run().KeywordList.toList(), QList<QByteArray>{"old"});
        QCOMPARE(m_window->resultModel->count(), 1);
        // The list alone could not show this: a program that read the FIFO and then dropped the
        // lines would leave the window unchanged too.
        if (writer)
            QCOMPARE(writer->answered(), 0);
        // 进程 keeps naming the file the list came from.
        m_window->progressButton->click();
        QFile settings(m_dir.filePath(QStringLiteral("harvelo.ini")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        // The box was checked above, but this follows the name on into the saved settings, where
        // the refused path must not appear.
        QVERIFY2(settings.readAll().contains("filename=old.txt\r\n"), "the refused file reached the settings file");
        // Takes the FIFO, link or big file out of m_dir, which outlives this row.
        QFile::remove(path);
    }
};

QTEST_MAIN(TestKeywordImport)
#include "tst_keywordimport.moc"
