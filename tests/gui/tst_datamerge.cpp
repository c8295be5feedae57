// The merge command (合并) through the real window, with its file dialogs
// answered by the test.
#include "app/BackgroundMerge.h"
#include "app/MainWindow.h"
#include "app/StatusPanels.h"
#include "base/AnsiText.h"
#include "base/Collation.h"
#include "platform/Dialogs.h"
#include "search/SearchSession.h"
#include "support/FifoWriter.h"
#include "support/Files.h"
#include "support/MergeRule.h"
#include "support/RefusedNewFiles.h"
#include "support/ScriptedBrowser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <QScopeGuard>
#include <QSet>
#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

using Dialogs::Answer;
using Dialogs::Request;

namespace {

const QString Working = QStringLiteral("数据正处理中...");
const QString Failed = QStringLiteral("文件合并失败");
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

// A 10 ms timer on the window's event loop: how often it fired while
// `during` held, and the longest pause between two of its beats.
class LoopBeat
{
public:
    explicit LoopBeat(std::function<bool()> during) : m_during(std::move(during))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            longestPause = std::max(longestPause, m_sinceBeat.restart());
            if (m_during())
                ++beatsDuring;
        });
        m_sinceBeat.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }

    qint64 longestPause = 0;
    int beatsDuring = 0;

private:
    std::function<bool()> m_during;
    QTimer m_timer;
    QElapsedTimer m_sinceBeat;
};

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

    BackgroundMerge *running() const { return m_window->findChild<BackgroundMerge *>(); }

    // 合并 clicked; returns once the merge it started has ended.
    void merge()
    {
        m_window->mergeButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 120000);
    }

    static QByteArray crlf(const QList<QByteArray> &lines)
    {
        QByteArray out;
        for (const QByteArray &line : lines)
            out += line + "\r\n";
        return out;
    }

    static QByteArray gbk(const char16_t *text) { return Ansi::fromUnicode(QStringView(text)); }

    // Many text lines with repeats: a merge of them takes a while.
    QString writeBigFile(const QString &name, int lines)
    {
        QByteArray content;
        content.reserve(qsizetype(lines) * 24);
        const QByteArray words[] = {gbk(u"广州"), gbk(u"服装"), "Shop", "trade", gbk(u"批发"), "MALL"};
        for (int i = 0; i < lines; ++i) {
            const quint32 r = quint32(i) * 2654435761u;
            content += words[r % 6];
            content += words[(r >> 8) % 6];
            content += QByteArray::number(r % quint32(lines * 4 / 5 + 1));
            content += "\r\n";
        }
        return writeFile(name, content);
    }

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
            } else if (r.kind == Request::Input) {
                a.value = QStringLiteral("0"); // a search starts at the first keyword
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
        QCOMPARE(m_window->panelText(6), Failed);
        QVERIFY(!QFile::exists(output));
    }

    // A source that is no regular file is refused before anything is read
    // or written, as the import refuses one: the output keeps what it held
    // and the status bar what it showed. The FIFO's writer answers every
    // reader, so a merge that read it would take its line.
    void irregularSourceRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a link to /dev/zero") << QStringLiteral("device");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void irregularSourceRefused()
    {
        QFETCH(QString, kind);
        const QString first = writeFile(QStringLiteral("a.txt"), "1\r\n");
        const QString odd = m_dir.filePath(QStringLiteral("odd-") + kind + QStringLiteral(".txt"));
        std::unique_ptr<FifoWriter> writer;
        if (kind == QStringLiteral("fifo")) {
            writer = std::make_unique<FifoWriter>(odd, "2\r\n");
            QVERIFY(writer->made());
        } else if (kind == QStringLiteral("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), odd));
        } else {
            QVERIFY(QDir(m_dir.path()).mkpath(odd));
        }
        const auto removeOdd = qScopeGuard([&] {
            writer.reset();
            QFile::remove(odd);
            QDir(m_dir.path()).rmdir(odd);
        });
        const QString output = writeFile(QStringLiteral("merged.txt"), "kept\r\n");
        const QString panel6 = m_window->panelText(6);
        m_answers = {{first, odd}, {output}};
        merge();

        const QList<Seen> errors = boxesOf(Request::Error);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].request.text,
                 QDir::toNativeSeparators(odd) + QStringLiteral(" 不是普通文件，不能作为数据文件合并."));
        QCOMPARE(fileBytes(output), QByteArray("kept\r\n"));
        QCOMPARE(m_window->panelText(6), panel6);
        if (writer)
            QCOMPARE(writer->answered(), 0);
    }

    // The output chosen is a pipe, a device, a socket or a folder: refused
    // before anything is read or written, with the sources' message, and
    // left as it was.
    void irregularOutputRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a device node like /dev/null") << QStringLiteral("device");
        QTest::newRow("a socket") << QStringLiteral("socket");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void irregularOutputRefused()
    {
        QFETCH(QString, kind);
        const QString first = writeFile(QStringLiteral("a.txt"), "1\r\n");
        const QString output = m_dir.filePath(QStringLiteral("out-") + kind + QStringLiteral(".txt"));
        if (!makeSpecialFile(output, kind))
            QSKIP("this system refuses to make it here (a device node needs root)");
        const auto removeOutput = qScopeGuard([&] {
            ::unlink(QFile::encodeName(output).constData());
            ::rmdir(QFile::encodeName(output).constData());
        });
        const mode_t type = fileType(output);
        const int reader =
            kind == QLatin1String("fifo") ? ::open(QFile::encodeName(output).constData(), O_RDONLY | O_NONBLOCK) : -1;
        m_answers = {{first}, {output}};
        merge();

        const QList<Seen> errors = boxesOf(Request::Error);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].request.text,
                 QDir::toNativeSeparators(output) + QStringLiteral(" 不是普通文件，不能作为数据文件合并."));
        QCOMPARE(fileType(output), type);
        if (reader >= 0) {
            char byte;
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
            ::close(reader);
        }
    }

    // A write that stops short (a file size limit stands in for a full
    // disk): the box says which file and why, the status bar that the merge
    // failed, and the output keeps what it held.
    void outputThatCannotBeWrittenWhole()
    {
#ifdef Q_OS_LINUX
        QByteArray many;
        for (int i = 0; i < 300; ++i)
            many += QByteArray::number(10000000000LL + i) + "\r\n";
        const QString source = writeFile(QStringLiteral("many.txt"), many);
        const QString output = writeFile(QStringLiteral("merged.txt"), "kept\r\n");
        m_answers = {{source}, {output}};
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 1000;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        merge();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        const QList<Seen> errors = boxesOf(Request::Error);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].request.text,
                 QStringLiteral("无法写入 %1：文件超出了大小限制.").arg(QDir::toNativeSeparators(output)));
        QCOMPARE(m_window->panelText(6), Failed);
        QCOMPARE(fileBytes(output), QByteArray("kept\r\n"));
#else
        QSKIP("needs a per-process file size limit");
#endif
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

    // The faults of the merge, through the window: only case makes repeats,
    // undecodable bytes keep lines apart, no unread source is overwritten,
    // an output in a folder closed to new files is written in place.
    void faultsThroughTheWindow_data()
    {
        QTest::addColumn<QList<QByteArray>>("sources"); // "<missing>" names a file that is not there
        QTest::addColumn<int>("outputIs"); // index into sources, -1 a new file, -2 a file in a closed folder
        QTest::addColumn<int>("count");    // -1: nothing written
        QTest::addColumn<QString>("error");

        const QList<QByteArray> widths = {"1", gbk(u"１"), gbk(u"①"), "abc", gbk(u"ＡＢＣ"), "13900000001",
                                          gbk(u"１３９０００００００１"), "ab", "a\x1A" "b", "a\x01" "b", "x", "x\x7F",
                                          "ABC"};
        QTest::newRow("only letter case makes repeats") << QList<QByteArray>{crlf(widths)} << -1 << 12 << QString();
        // In files that are not all UTF-8 (a byte no UTF-8 has), which are
        // read as GBK; a file all UTF-8 is read as UTF-8.
        QTest::newRow("UTF-8 lines stay apart")
            << QList<QByteArray>{crlf({"\xE4\xB8\xAD", "\xE4\xB8\x8D", "\xFF"}), crlf({"\xE4\xB8\xAD", "\xFF"})} << -1 << 3
            << QString();
        QTest::newRow("an output not yet read when a source fails is kept")
            << QList<QByteArray>{"2\r\n", "<missing>", "3\r\n"} << 2 << -1 << QStringLiteral("Cannot open file");
        QTest::newRow("an output read before a source fails is written")
            << QList<QByteArray>{"2\r\n", "<missing>", "3\r\n"} << 0 << 1 << QStringLiteral("Cannot open file");
#ifdef HARVELO_CAN_REFUSE_NEW_FILES
        QTest::newRow("an output in a folder closed to new files")
            << QList<QByteArray>{"2\r\n1\r\n"} << -2 << 2 << QString();
#endif
    }

    void faultsThroughTheWindow()
    {
        QFETCH(QList<QByteArray>, sources);
        QFETCH(int, outputIs);
        QFETCH(int, count);
        QFETCH(QString, error);
        QTemporaryDir closed;
        QVERIFY(closed.isValid());
        QStringList paths;
        QList<QByteArray> lines;
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const QString name = QStringLiteral("s%1.txt").arg(i);
            if (sources[i] == "<missing>") {
                paths.append(m_dir.filePath(name));
                QFile::remove(paths.last());
                continue;
            }
            paths.append(writeFile(name, sources[i]));
            if (error.isEmpty() || i < sources.indexOf("<missing>"))
                lines += MergeRule::textLines(sources[i]);
        }
        const QString output = outputIs >= 0 ? paths[outputIs]
                               : outputIs == -1 ? m_dir.filePath(QStringLiteral("merged.txt"))
                                                : closed.filePath(QStringLiteral("merged.txt"));
        QFile::remove(m_dir.filePath(QStringLiteral("merged.txt")));
        if (outputIs == -2)
            QVERIFY(writeBytes(output, "old\r\n"));
        const QByteArray before = fileBytes(output);
        m_answers = {paths, {output}};
        {
#ifdef HARVELO_CAN_REFUSE_NEW_FILES
            std::unique_ptr<NewFileRefusal> refusal;
            if (outputIs == -2)
                refusal = std::make_unique<NewFileRefusal>(closed.path());
#endif
            merge();
        }
        const QList<Seen> errors = boxesOf(Request::Error);
        QCOMPARE(errors.size(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty())
            QVERIFY2(errors[0].request.text.startsWith(error), qPrintable(errors[0].request.text));
        if (count < 0) {
            QCOMPARE(fileBytes(output), before);
            QCOMPARE(m_window->panelText(6), Working);
            return;
        }
        QCOMPARE(m_window->panelText(6), Done + QString::number(count));
        QCOMPARE(MergeRule::textLines(fileBytes(output)), MergeRule::merge(lines, UserCollation()));
        if (outputIs == -2)
            QCOMPARE(QDir(closed.path()).entryList(QDir::Files), QStringList{QStringLiteral("merged.txt")});
    }

    // The same files and environment give the same bytes from 合并 and from
    // harvelo-cli merge, and the environment's locale decides the order.
    void windowAndCliAgree()
    {
        const QString a = writeFile(QStringLiteral("a.txt"), crlf({gbk(u"广州"), gbk(u"北京"), "abc", gbk(u"中"), "2"}));
        const QString b = writeFile(QStringLiteral("b.txt"), crlf({"ABC", gbk(u"Ａbc"), "13", "\xE4\xB8\xAD", gbk(u"上海")}));
        const QString fromWindow = m_dir.filePath(QStringLiteral("window.txt"));
        const QString fromCli = m_dir.filePath(QStringLiteral("cli.txt"));
        const QByteArray saved = qgetenv("LC_ALL");
        QList<QByteArray> outputs;
        for (const QByteArray &locale : {QByteArray("zh_CN.UTF-8"), QByteArray("C"), QByteArray("en_US.UTF-8")}) {
            qputenv("LC_ALL", locale);
            m_answers = {{a, b}, {fromWindow}};
            merge();
            QProcess cli;
            cli.start(QString::fromUtf8(HARVELO_BIN_DIR "/harvelo-cli"),
                      {QStringLiteral("merge"), QStringLiteral("-o"), fromCli, a, b});
            QVERIFY(cli.waitForFinished(30000));
            QCOMPARE(cli.exitCode(), 0);
            QCOMPARE(fileBytes(fromCli), fileBytes(fromWindow));
            outputs.append(fileBytes(fromWindow));
        }
        saved.isEmpty() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", saved);
        // Pinyin order under zh_CN (北京 before 广州), code points under C (中 first).
        QVERIFY(outputs[0] != outputs[1]);
        QVERIFY(outputs[0].indexOf(gbk(u"北京")) < outputs[0].indexOf(gbk(u"广州")));
        QVERIFY(outputs[1].indexOf(gbk(u"中")) < outputs[1].indexOf(gbk(u"北京")));
        QCOMPARE(boxesOf(Request::Error).size(), 0);
    }

    // A big merge runs in the background: its progress shows, the window
    // answers throughout, 合并 waits for it, and 取消 stops it at once and
    // leaves the output as it was.
    void backgroundMergeCancelled()
    {
        const QString big = writeBigFile(QStringLiteral("big.txt"), 3000000);
        const QString output = writeFile(QStringLiteral("merged.txt"), "old\r\n");
        // ICU's collation: the slower kind, so the merge is still sorting
        // when 取消 is pressed.
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "zh_CN.UTF-8");
        const auto restore = qScopeGuard([&] { saved.isEmpty() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", saved); });
        m_answers = {{big}, {output}};
        m_window->mergeButton->click();
        BackgroundMerge *job = running();
        QVERIFY(job);
        QVERIFY(job->isVisible());
        QVERIFY(!m_window->mergeButton->isEnabled());
        QCOMPARE(job->windowTitle(), QStringLiteral("合并数据文件"));
        QCOMPARE(job->cancelButton->text(), QStringLiteral("取消"));

        // Wait for the sorting, watching the bar and the event loop.
        LoopBeat beat([this] { return running() != nullptr; });
        QSet<QString> stages;
        int highest = 0;
        QTRY_VERIFY_WITH_TIMEOUT((stages.insert(job->stageLabel->text()), highest = std::max(highest, job->progressBar->value()),
                                  job->stageLabel->text() == QStringLiteral("正在排序并去除重复行...")),
                                 60000);
        QVERIFY(stages.contains(QStringLiteral("正在读取数据文件...")) || highest > 0);
        QTest::mouseClick(job->cancelButton, Qt::LeftButton);
        QElapsedTimer stopping;
        stopping.start();
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 20000);
        beat.stop();
        qInfo("cancel took %lld ms; longest pause of the event loop %lld ms", stopping.elapsed(), beat.longestPause);
        // The event loop kept turning while the merge ran (how smoothly is
        // the benchmark's business; the pause is logged above).
        QVERIFY2(beat.beatsDuring > 1, qPrintable(QString::number(beat.beatsDuring)));
        QCOMPARE(fileBytes(output), QByteArray("old\r\n"));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("merged*")}, QDir::Files),
                 QStringList{QStringLiteral("merged.txt")});
        QCOMPARE(m_window->panelText(6), QStringLiteral("文件合并已取消，输出文件未改动"));
        QVERIFY(m_window->mergeButton->isEnabled());
        QCOMPARE(boxesOf(Request::Error).size(), 0);
    }

    void backgroundMergeCompletes()
    {
        const QString big = writeBigFile(QStringLiteral("big.txt"), 500000);
        const QString output = m_dir.filePath(QStringLiteral("merged.txt"));
        m_answers = {{big}, {output}};
        LoopBeat beat([] { return true; });
        QList<int> values;
        m_window->mergeButton->click();
        BackgroundMerge *job = running();
        QVERIFY(job);
        connect(job->progressBar, &QProgressBar::valueChanged, this, [&](int v) { values.append(v); });
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 120000);
        beat.stop();
        // How smoothly the loop turned is logged, not asserted: that the
        // window answers during a merge is the cancelled merge's test.
        qInfo("%d beats, longest pause %lld ms, bar values seen %lld", beat.beatsDuring, beat.longestPause,
              qlonglong(values.size()));
        QVERIFY(!values.isEmpty());
        const QList<QByteArray> written = MergeRule::textLines(fileBytes(output));
        QCOMPARE(m_window->panelText(6), Done + QString::number(written.size()));
        QVERIFY(written.size() > 1000);
        QVERIFY(m_window->mergeButton->isEnabled());
    }

    // The program may end while a merge runs: the merge is stopped, the
    // output stays as it was, and nothing is left behind.
    void closingTheWindowStopsTheMerge()
    {
        const QString big = writeBigFile(QStringLiteral("big.txt"), 2000000);
        const QString output = writeFile(QStringLiteral("merged.txt"), "old\r\n");
        m_answers = {{big}, {output}};
        m_window->mergeButton->click();
        QVERIFY(running());
        QTRY_VERIFY(running()->progressBar->value() > 0);
        m_window.reset();
        QCOMPARE(fileBytes(output), QByteArray("old\r\n"));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("merged*")}, QDir::Files),
                 QStringList{QStringLiteral("merged.txt")});
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // A search run goes on while a merge runs: its pages are requested and
    // read, tick after tick, before the merge has ended.
    void aSearchRunGoesOnDuringAMerge()
    {
        const QString big = writeBigFile(QStringLiteral("big.txt"), 3000000);
        const QString output = m_dir.filePath(QStringLiteral("merged.txt"));
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "zh_CN.UTF-8"); // the slower collation: a longer merge
        const auto restore = qScopeGuard([&] { saved.isEmpty() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", saved); });
        m_window->run().KeywordList = {QByteArrayLiteral("keyword")};
        m_browser->pageText = QStringLiteral("结果 13900000001\r\n上一页 1 2 3 下一页>\r\n");
        m_window->searchButton->click();
        QCOMPARE(m_browser->navigations.size(), 1);

        m_answers = {{big}, {output}};
        m_window->mergeButton->click();
        QVERIFY(running());
        // The run's pace, shortened so that ticks come while the merge works:
        // each time the run arms its timer, it is brought forward.
        QTimer hurry;
        connect(&hurry, &QTimer::timeout, this, [this] {
            QTimer &pacing = m_window->session->pacingTimer();
            if (pacing.isActive() && pacing.remainingTime() > 20)
                pacing.start(10);
        });
        hurry.start(5);
        QTRY_VERIFY_WITH_TIMEOUT(m_browser->navigations.size() >= 4 || !running(), 60000);
        QVERIFY2(running(), "the merge ended before the run had gone on");
        QVERIFY(m_browser->navigations.size() >= 4);
        m_window->stopButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 120000);
        QCOMPARE(boxesOf(Request::Error).size(), 0);
        QVERIFY(fileBytes(output).size() > 1000);
    }
};

QTEST_MAIN(TestDataMerge)
#include "tst_datamerge.moc"
