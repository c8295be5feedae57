// The merge command (合并) through the real window, with its file dialogs
// answered by the test.
#include "app/MainWindow.h"
#include "app/StatusPanels.h"
#include "platform/Dialogs.h"
#include "support/Files.h"
#include "support/ScriptedBrowser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

using Dialogs::Answer;
using Dialogs::Request;

namespace {

const QString Working = QStringLiteral("数据正处理中...");
const QString Done = QStringLiteral("文件合并整理完毕！共计：");
const QString Filter = QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*");

// What the window showed when a box came up or the status bar was painted.
struct Seen
{
    Request request;
    QString panel6;
    bool busyCursor = false;
};

bool cursorIsBusy()
{
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::BusyCursor;
}

} // namespace

class TestDataMerge : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ScriptedBrowser *m_browser = nullptr;
    std::unique_ptr<MainWindow> m_window;
    QList<Seen> m_boxes;
    QList<Seen> m_paints; // status bar paints while the command runs
    QList<QStringList> m_answers; // files for each file dialog in turn; empty cancels

    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        if (!writeBytes(path, content))
            qFatal("cannot write fixture");
        return path;
    }

    QList<Seen> boxesOf(Request::Kind kind) const
    {
        QList<Seen> found;
        for (const Seen &seen : m_boxes)
            if (seen.request.kind == kind)
                found.append(seen);
        return found;
    }

    void merge() { m_window->mergeButton->click(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_window && watched == m_window->statusBar)
            m_paints.append({Request(), m_window->panelText(6), cursorIsBusy()});
        return QObject::eventFilter(watched, event);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_boxes.clear();
        m_paints.clear();
        m_answers.clear();
        Dialogs::setHook([this](const Request &r) {
            m_boxes.append({r, m_window ? m_window->panelText(6) : QString(), cursorIsBusy()});
            Answer a;
            if (r.kind == Request::OpenFiles || r.kind == Request::SaveFile) {
                const QStringList files = m_answers.isEmpty() ? QStringList() : m_answers.takeFirst();
                a.button = files.isEmpty() ? Answer::Cancel : Answer::Ok;
                a.files = files;
            }
            return a;
        });
        m_window = std::make_unique<MainWindow>(scriptedEnvironment(m_browser, m_dir.path()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->statusBar->installEventFilter(this);
        m_paints.clear();
    }

    void cleanup()
    {
        m_window.reset();
        Dialogs::setHook(nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void mergesTheChosenFiles()
    {
        const QString first = writeFile(QStringLiteral("a.txt"), "300\r\n200\r\n");
        const QString second = writeFile(QStringLiteral("b.txt"), "200\r\n100");
        const QString output = m_dir.filePath(QStringLiteral("merged.txt"));
        m_answers = {{first, second}, {output}};
        merge();

        QCOMPARE(boxesOf(Request::Error).size(), 0);
        QCOMPARE(fileBytes(output), QByteArray("100\r\n200\r\n300\r\n"));
        QCOMPARE(m_window->panelText(6), Done + QStringLiteral("3"));
        // The working text showed under the busy cursor while the files were merged.
        QVERIFY(std::any_of(m_paints.begin(), m_paints.end(),
                            [](const Seen &s) { return s.panel6 == Working && s.busyCursor; }));
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        QCOMPARE(m_boxes.size(), 2);
        const Request &open = m_boxes[0].request;
        QCOMPARE(open.kind, Request::OpenFiles);
        QCOMPARE(open.title, QStringLiteral("选择待合并的数据文件"));
        QCOMPARE(open.filter, Filter);
        QCOMPARE(open.defaultSuffix, QStringLiteral("txt"));
        QCOMPARE(open.fileName, QString());
        const Request &save = m_boxes[1].request;
        QCOMPARE(save.kind, Request::SaveFile);
        QCOMPARE(save.title, QStringLiteral("合并后的数据文件保存为"));
        QCOMPARE(save.filter, Filter);
        QCOMPARE(save.defaultSuffix, QStringLiteral("txt"));
        QVERIFY(!m_boxes[0].busyCursor && !m_boxes[1].busyCursor);

        // The next merge proposes the previous choice.
        m_answers = {{}};
        merge();
        QCOMPARE(m_boxes.size(), 3);
        QCOMPARE(m_boxes[2].request.fileName, first);
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::newRow("at the source dialog") << 0;
        QTest::newRow("at the output dialog") << 1;
    }

    void cancelChangesNothing()
    {
        QFETCH(int, cancelAt);
        const QString source = writeFile(QStringLiteral("a.txt"), "1\r\n");
        const QString output = m_dir.filePath(QStringLiteral("merged.txt"));
        QFile::remove(output);
        const QString panel6 = m_window->panelText(6);
        m_answers = {{source}, {output}};
        m_answers[cancelAt].clear();
        merge();
        QCOMPARE(m_boxes.size(), cancelAt + 1);
        QVERIFY(!QFile::exists(output));
        QCOMPARE(m_window->panelText(6), panel6);
        QVERIFY(std::none_of(m_paints.begin(), m_paints.end(), [](const Seen &s) { return s.panel6 == Working; }));
        QCOMPARE(fileBytes(source), QByteArray("1\r\n"));
    }

    void missingSourceReportedAfterThePartialMerge()
    {
        const QString first = writeFile(QStringLiteral("a.txt"), "2\r\n1\r\n");
        const QString missing = m_dir.filePath(QStringLiteral("gone.txt"));
        const QString last = writeFile(QStringLiteral("c.txt"), "3\r\n");
        const QString output = m_dir.filePath(QStringLiteral("merged.txt"));
        m_answers = {{first, missing, last}, {output}};
        merge();

        QCOMPARE(fileBytes(output), QByteArray("1\r\n2\r\n"));
        const QList<Seen> errors = boxesOf(Request::Error);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].request.text,
                 QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(missing) + QLatin1Char('.'));
        // The count is shown first, and the normal cursor is back before the box.
        QCOMPARE(errors[0].panel6, Done + QStringLiteral("2"));
        QVERIFY(!errors[0].busyCursor);
    }

    void outputThatCannotBeCreated()
    {
        const QString source = writeFile(QStringLiteral("a.txt"), "1\r\n");
        const QString output = m_dir.filePath(QStringLiteral("nofolder/merged.txt"));
        m_answers = {{source}, {output}};
        merge();

        const QList<Seen> errors = boxesOf(Request::Error);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].request.text,
                 QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(output) + QLatin1Char('.'));
        QVERIFY(!errors[0].busyCursor);
        QCOMPARE(m_window->panelText(6), Working);
        QVERIFY(!QFile::exists(output));
    }

    void outputOneOfTheSources()
    {
        const QString first = writeFile(QStringLiteral("a.txt"), "20\r\n10\r\n");
        const QString second = writeFile(QStringLiteral("b.txt"), "30\r\n10\r\n");
        m_answers = {{first, second}, {first}};
        merge();
        QCOMPARE(boxesOf(Request::Error).size(), 0);
        QCOMPARE(fileBytes(first), QByteArray("10\r\n20\r\n30\r\n"));
        QCOMPARE(m_window->panelText(6), Done + QStringLiteral("3"));
    }
};

QTEST_MAIN(TestDataMerge)
#include "tst_datamerge.moc"
