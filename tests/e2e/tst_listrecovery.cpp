// What a run has listed outlives the program: the installed program in a
// folder of its own, driven through the X server (xdotool) against a fake
// service on 127.0.0.1, ended with kill -9 as a crash, the out-of-memory
// killer or a power cut would end it, and started again. Also a journal that
// cannot be written (a full disk) and a damaged journal.
#include "support/FakeSearchServer.h"
#include "support/Files.h"
#include "support/XWindows.h"

#include "base/AnsiText.h"
#include "files/ListJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

#include <sys/stat.h>

using Numbers = QList<QByteArray>;

namespace {

// One keyword, "k", of PageCount pages. Page p lists three numbers of its
// own, then again the first number of page 0 (a repeat for 去重).
constexpr int PageCount = 8;

Numbers pageNumbers(int page)
{
    Numbers numbers;
    for (int i = 1; i <= 3; ++i)
        numbers.append("13" + QByteArray::number(page) + QByteArray::number(i).rightJustified(8, '0'));
    if (page > 0)
        numbers.append(pageNumbers(0).first());
    return numbers;
}

int pageOf(const QByteArray &target)
{
    return queryValue(target, "pn").toInt() / 10;
}

FakeReply respond(const QByteArray &target)
{
    const int page = pageOf(target);
    QByteArray body;
    for (const QByteArray &number : pageNumbers(page))
        body += "<div>\xb5\xe7\xbb\xb0\xa3\xba" + number + "</div>"; // 电话：
    if (page + 1 < PageCount)
        body += "<div><a href=\"#\">\xcf\xc2\xd2\xbb\xd2\xb3&gt;</a></div>"; // 下一页>
    return FakeReply("<html><head><meta charset=\"gbk\"></head><body>" + body + "</body></html>");
}

// The list as the program lists the pages asked for, in order.
Numbers listedFor(const QList<QByteArray> &requests, bool suppressRepeats)
{
    Numbers listed;
    for (const QByteArray &target : requests)
        for (const QByteArray &number : pageNumbers(pageOf(target)))
            if (!suppressRepeats || !listed.contains(number))
                listed.append(number);
    return listed;
}

// The pages a list is made of, in order, each whole; nothing when the list
// holds anything that is not a whole page (with 去重 off).
std::optional<QList<int>> pagesOf(const Numbers &list)
{
    QList<int> pages;
    qsizetype at = 0;
    while (at < list.size()) {
        int found = -1;
        for (int page = 0; page < PageCount && found < 0; ++page)
            if (list.mid(at, pageNumbers(page).size()) == pageNumbers(page))
                found = page;
        if (found < 0)
            return std::nullopt;
        pages.append(found);
        at += pageNumbers(found).size();
    }
    return pages;
}

QString pageList(const QList<int> &pages)
{
    QStringList out;
    for (int page : pages)
        out.append(QString::number(page));
    return QLatin1Char('[') + out.join(QLatin1Char(' ')) + QLatin1Char(']');
}

Numbers fileNumbers(const QString &path)
{
    Numbers numbers = fileBytes(path).split('\n');
    numbers.removeLast();
    for (QByteArray &n : numbers)
        n.chop(1);
    return numbers;
}

QString describe(const Numbers &numbers)
{
    return QString::fromLatin1(numbers.join(' '));
}

// The program in a folder of its own, with a settings file that points it at
// the fake service.
class Program
{
public:
    Program(QTemporaryDir &dir, const FakeSearchServer &server, bool suppressRepeats) : m_dir(dir)
    {
        m_exe = dir.filePath(QStringLiteral("harvelo"));
        if (!QFileInfo::exists(m_exe))
            QFile::copy(QStringLiteral(HARVELO_BIN_DIR "/harvelo"), m_exe);
        writeBytes(dir.filePath(QStringLiteral("harvelo.ini")),
                   "[config]\r\nhost=" + server.hostAndPort() + "\r\nspeed=1\r\nquchong=" + (suppressRepeats ? "1" : "0")
                       + "\r\n");
        writeBytes(keywords(), "k\r\n");
    }
    ~Program() { kill(); }

    QString keywords() const { return m_dir.filePath(QStringLiteral("keywords.txt")); }
    QString journal() const { return m_dir.filePath(QStringLiteral("harvelo-journal.txt")); }
    QProcess &process() { return m_process; }

    // Started, with its main window's top left; a null point when it failed.
    bool start()
    {
        m_process.setWorkingDirectory(QDir::tempPath());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(m_exe, {});
        if (!m_process.waitForStarted())
            return false;
        m_main = waitForWindow(QStringLiteral("Harvelo"));
        return m_main.id != 0;
    }
    QPoint origin() const { return m_main.rect.topLeft(); }

    // 导入 the keyword file. A list holding numbers not yet saved is asked
    // about once the file is read: with `saveAs`, the question is expected
    // and answered 保存 (its default button, Enter), and the list saved to
    // that name in the folder before it is emptied.
    bool importKeywords(const QString &saveAs = QString())
    {
        const WindowBox dialog = clickFor(button(origin(), 0), QStringLiteral("导入关键字列表文件"));
        if (!dialog.id)
            return false;
        answer(dialog.id, keywords());
        if (!windowGone(QStringLiteral("导入关键字列表文件")))
            return false;
        if (saveAs.isEmpty())
            return true;
        const WindowBox question = waitForWindow(QStringLiteral("确认"), 15000);
        if (!question.id)
            return false;
        answer(question.id, QString());
        if (!windowGone(QStringLiteral("确认")))
            return false;
        return saveInDialog(saveAs).has_value();
    }
    // 搜索 from the proposed position.
    bool search()
    {
        const WindowBox prompt = clickFor(button(origin(), 1), QStringLiteral("搜索参数设置"));
        if (!prompt.id)
            return false;
        answer(prompt.id, QString());
        return windowGone(QStringLiteral("搜索参数设置"));
    }
    // 保存 to `name` in the folder; the file's numbers.
    std::optional<Numbers> save(const QString &name)
    {
        QFile::remove(m_dir.filePath(name + QStringLiteral(".txt")));
        if (!clickFor(button(origin(), 3), QStringLiteral("搜索结果保存为")).id)
            return std::nullopt;
        return saveInDialog(name);
    }
    // The save dialog, open or about to open: `name` typed in it; the file's numbers.
    std::optional<Numbers> saveInDialog(const QString &name)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".txt"));
        QFile::remove(path);
        const WindowBox dialog = waitForWindow(QStringLiteral("搜索结果保存为"), 15000);
        if (!dialog.id)
            return std::nullopt;
        answer(dialog.id, m_dir.filePath(name));
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(path) && windowGone(QStringLiteral("搜索结果保存为"), 100); }, 15000))
            return std::nullopt;
        QTest::qWait(300);
        return fileNumbers(path);
    }
    // kill -9.
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QTemporaryDir &m_dir;
    QString m_exe;
    QProcess m_process;
    WindowBox m_main;
};

bool runEnded(const QTemporaryDir &dir)
{
    return fileBytes(dir.filePath(QStringLiteral("harvelo.ini"))).contains("process=");
}

} // namespace

class TestListRecovery : public QObject
{
    Q_OBJECT

    // The service and the folder the tries of the random kills share.
    std::unique_ptr<FakeSearchServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed (scripts/setup.sh installs it)");
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test.sh provides a virtual one)");
    }

    void killedMidRunThenStartedAgain()
    {
        FakeSearchServer server(respond);
        QVERIFY(server.listen());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Numbers restored;
        QList<QByteArray> before;
        {
            Program program(dir, server, true);
            QVERIFY2(program.start(), "the program did not start");
            QVERIFY(program.importKeywords());
            QVERIFY(program.search());
            // Three pages read and the fourth asked for.
            QTRY_VERIFY_WITH_TIMEOUT(server.searchRequests.size() >= 4, 60000);
            program.kill();
            before = server.searchRequests;
        }
        const Numbers listedBeforeLastRequest = listedFor(before.mid(0, before.size() - 1), true);
        const Numbers listedAll = listedFor(before, true);

        Program again(dir, server, true);
        QVERIFY2(again.start(), "the program did not start again");
        const std::optional<Numbers> shown = again.save(QStringLiteral("restored"));
        QVERIFY2(shown, "保存 did not write the list");
        restored = *shown;
        QVERIFY2(restored == listedBeforeLastRequest || restored == listedAll,
                 qPrintable(QStringLiteral("restored %1, listed %2").arg(describe(restored), describe(listedAll))));

        // 搜索 resumes from the first keyword: nothing found before the kill
        // is listed again.
        server.searchRequests.clear();
        QVERIFY(again.importKeywords());
        QVERIFY(again.search());
        QTRY_VERIFY_WITH_TIMEOUT(runEnded(dir), 60000);
        QCOMPARE(server.searchRequests.size(), PageCount);
        const std::optional<Numbers> resumed = again.save(QStringLiteral("resumed"));
        QVERIFY2(resumed, "保存 did not write the list");
        Numbers expected;
        for (const QByteArray &number : listedFor(server.searchRequests, true))
            if (!restored.contains(number))
                expected.append(number);
        QCOMPARE(*resumed, expected);
    }

    // The way the guide tells it: killed mid-run, started again, 导入 the
    // same list (which asks about the numbers given back; 保存), 搜索 again.
    // Every number of the earlier run is in the file saved in the question,
    // and that file and the resumed run's list hold every number there is.
    void killedMidRunThenImportedAgainSavesFirst()
    {
        FakeSearchServer server(respond);
        QVERIFY(server.listen());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QList<QByteArray> before;
        {
            Program program(dir, server, true);
            QVERIFY2(program.start(), "the program did not start");
            QVERIFY(program.importKeywords());
            QVERIFY(program.search());
            QTRY_VERIFY_WITH_TIMEOUT(server.searchRequests.size() >= 4, 60000);
            program.kill();
            before = server.searchRequests;
        }

        Program again(dir, server, true);
        QVERIFY2(again.start(), "the program did not start again");
        QVERIFY2(again.importKeywords(QStringLiteral("before-import")), "导入 did not ask to save the list given back");
        const Numbers saved = fileNumbers(dir.filePath(QStringLiteral("before-import.txt")));
        for (const QByteArray &number : listedFor(before.mid(0, before.size() - 1), true))
            QVERIFY2(saved.contains(number), qPrintable(QStringLiteral("%1 is not in the saved file %2")
                                                            .arg(QLatin1String(number), describe(saved))));
        for (const QByteArray &number : saved)
            QVERIFY2(listedFor(before, true).contains(number), number.constData());

        server.searchRequests.clear();
        QVERIFY(again.search());
        QTRY_VERIFY_WITH_TIMEOUT(runEnded(dir), 60000);
        const std::optional<Numbers> resumed = again.save(QStringLiteral("resumed"));
        QVERIFY2(resumed, "保存 did not write the list");
        Numbers everything = listedFor(server.searchRequests, true);
        std::sort(everything.begin(), everything.end());
        Numbers kept = saved + *resumed;
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        QCOMPARE(kept, everything);
    }

    // Killed at random moments of a run, one row a try: the journal (what
    // the next start lists) holds whole pages only, at least every page read
    // before the page the service saw asked for last, in the order read.
    void killedAtRandomMomentsLosesNoPageBeforeTheLastRequest_data()
    {
        QTest::addColumn<int>("moment");
        const quint32 seed = qEnvironmentVariableIsSet("HARVELO_KILL_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("HARVELO_KILL_SEED"))
                                 : QRandomGenerator::global()->generate();
        qInfo("kill moments from seed %u (HARVELO_KILL_SEED repeats them)", seed);
        QRandomGenerator random(seed);
        // Ten tries by default, each some eleven seconds; a soak for rare
        // moments asks for more (HARVELO_KILL_TRIES=50).
        const int tries = qEnvironmentVariableIsSet("HARVELO_KILL_TRIES")
                              ? std::max(1, qEnvironmentVariableIntValue("HARVELO_KILL_TRIES"))
                              : 10;
        qInfo("%d tries (HARVELO_KILL_TRIES sets how many)", tries);
        // The first page is read ten seconds after 搜索, then one a second:
        // the run is over after about seventeen.
        for (int attempt = 1; attempt <= tries; ++attempt) {
            const int moment = int(random.bounded(17000));
            QTest::addRow("try %d, killed %d ms after 搜索", attempt, moment) << moment;
        }
    }

    void killedAtRandomMomentsLosesNoPageBeforeTheLastRequest()
    {
        QFETCH(int, moment);
        if (!m_server) {
            m_server = std::make_unique<FakeSearchServer>(respond);
            QVERIFY(m_server->listen());
            m_dir = std::make_unique<QTemporaryDir>();
            QVERIFY(m_dir->isValid());
        }
        // Each start finds the journal the try before it left; the list it
        // gives back is saved when 导入 asks about it.
        Program program(*m_dir, *m_server, false);
        const bool restores = QFileInfo::exists(program.journal()) && !ParseJournal(fileBytes(program.journal())).numbers.isEmpty();
        QVERIFY2(program.start(), "the program did not start");
        static int tries = 0;
        QVERIFY(program.importKeywords(restores ? QStringLiteral("kept-%1").arg(++tries) : QString()));
        m_server->searchRequests.clear();
        QVERIFY(program.search());
        QTest::qWait(moment);
        program.kill();
        const QList<QByteArray> requests = m_server->searchRequests;
        // No journal yet: nothing was listed.
        const JournalContents journal =
            ParseJournal(QFileInfo::exists(program.journal()) ? fileBytes(program.journal()) : QByteArray());
        QCOMPARE(journal.damagedLine, qint64(0));

        QList<int> asked;
        for (const QByteArray &target : requests)
            asked.append(pageOf(target));
        const std::optional<QList<int>> read = pagesOf(journal.numbers);
        QVERIFY2(read, qPrintable(QStringLiteral("not whole pages: %1").arg(describe(journal.numbers))));
        const QString seen = QStringLiteral("pages asked for %1, pages in the journal %2").arg(pageList(asked), pageList(*read));
        // Every request after the first was made after a page was listed,
        // and the journal had it before the request went out.
        QVERIFY2(read->size() >= asked.size() - 1, qPrintable(seen));
        // Read in the order shown, and only pages the service had served.
        QVERIFY2(std::is_sorted(read->begin(), read->end()), qPrintable(seen));
        QVERIFY2(read->isEmpty() || (!asked.isEmpty() && read->last() <= *std::max_element(asked.begin(), asked.end())),
                 qPrintable(seen));
        if (*read != asked && *read != asked.mid(0, asked.size() - 1)) {
            // The pane still showed an earlier page when the tick read it:
            // not the journal's doing, and no page of the journal is lost.
            qInfo("the pages read were not the pages asked for: %s", qPrintable(seen));
        }
    }

    void unwritableJournalIsSaidAndTheRunGoesOn()
    {
        FakeSearchServer server(respond);
        QVERIFY(server.listen());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Program program(dir, server, false);
        // Every write of the journal is refused: a pipe stands in its name
        // and in every name it could be kept under beside it.
        QString stem = program.journal();
        stem.chop(4);
        QStringList names{program.journal()};
        for (int n = 2; n <= 9; ++n)
            names << stem + QStringLiteral("-%1.txt").arg(n);
        for (const QString &name : names)
            QVERIFY(::mkfifo(QFile::encodeName(name).constData(), 0600) == 0);
        QVERIFY2(program.start(), "the program did not start");
        QVERIFY(program.importKeywords());
        QVERIFY(program.search());
        const WindowBox warning = waitForWindow(QStringLiteral("^警告$"), 40000);
        QVERIFY2(warning.id, "no warning said that the journal cannot be written");
        // The run goes on under the box, to its end.
        QTRY_VERIFY_WITH_TIMEOUT(runEnded(dir), 60000);
        QCOMPARE(server.searchRequests.size(), PageCount);
        // Said once for the run.
        QCOMPARE(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^警告$")})
                     .split(u'\n', Qt::SkipEmptyParts)
                     .size(),
                 1);
        answer(warning.id, QString());
        QVERIFY(windowGone(QStringLiteral("^警告$")));
        const std::optional<Numbers> listed = program.save(QStringLiteral("results"));
        QVERIFY2(listed, "保存 did not write the list");
        QCOMPARE(*listed, listedFor(server.searchRequests, false));
    }

    void damagedJournalGivesBackEveryWholeNumberBeforeTheDamage()
    {
        FakeSearchServer server(respond);
        QVERIFY(server.listen());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Program program(dir, server, true);
        const Numbers whole = listedFor({searchTarget("k", 0), searchTarget("k", 10)}, true);
        // As a power cut in the middle of a page's write leaves it.
        QVERIFY(writeBytes(program.journal(), JournalLines(whole) + "1350000"));
        QVERIFY2(program.start(), "the program did not start");
        const std::optional<Numbers> shown = program.save(QStringLiteral("restored"));
        QVERIFY2(shown, "保存 did not write the list");
        QCOMPARE(*shown, whole);
        // Cut back to its whole lines, ready for the next page.
        QCOMPARE(fileBytes(program.journal()), JournalLines(whole));
    }
};

// The test keeps a connection to the display of its own for as long as it
// runs (see tst_realprogram).
QTEST_MAIN(TestListRecovery)
#include "tst_listrecovery.moc"
