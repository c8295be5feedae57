// The settings row read from the settings file when the window opens, and
// the "进程" command writing it.
#include "app/FileCommands.h"
#include "app/MainWindow.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "search/SearchSession.h"
#include "support/FifoWriter.h"
#include "support/Files.h"
#include "support/ScriptedBrowser.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using Dialogs::Answer;
using Dialogs::Request;

class TestSettingsFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedBrowser *m_browser = nullptr;
    QList<Request> m_requests;

    QString iniPath() const { return m_dir->filePath(QStringLiteral("harvelo.ini")); }
    void putIni(const QByteArray &content)
    {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
    }
    QByteArray ini() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    std::unique_ptr<MainWindow> openWindow(const QString &exeDir)
    {
        return std::make_unique<MainWindow>(scriptedEnvironment(m_browser, exeDir));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_requests.clear();
        Dialogs::setHook([this](const Request &r) {
            m_requests.append(r);
            return Answer{};
        });
    }

    void cleanup()
    {
        Dialogs::setHook(nullptr);
        m_dir.reset();
    }

    void noFileGivesTheDefaults()
    {
        auto w = openWindow(m_dir->path());
        QCOMPARE(w->run().SettingsFileName, QByteArray("harvelo.ini"));
        QCOMPARE(w->files->settingsFilePath(), iniPath());
        QCOMPARE(w->keywordFileEdit->text(), QString());
        QCOMPARE(w->run().KeywordIndex, 0);
        QVERIFY(!w->dedupeBox->isChecked());
        QVERIFY(!w->autosaveBox->isChecked());
        QCOMPARE(w->speedBox->value(), 5);
        QCOMPARE(w->pageLimitBox->value(), 76);
        QCOMPARE(w->session->host(), QByteArray("www.baidu.com"));
        QVERIFY(m_requests.isEmpty());
    }

    void handWrittenFileFillsTheControls()
    {
        putIni("; written by hand\r\n[Config]\r\nfilename = " + Ansi::fromUnicode(u"D:\\关键词\\广州.txt") +
               "\r\nprocess=4\r\nquchong=2\r\nautosave=256\r\nspeed=0x0A\r\nmaxpage=200\r\nhost=127.0.0.1:8080\r\n");
        auto w = openWindow(m_dir->path());
        QCOMPARE(w->keywordFileEdit->text(), QStringLiteral("D:\\关键词\\广州.txt"));
        QCOMPARE(w->run().KeywordIndex, 4);
        QVERIFY(w->dedupeBox->isChecked());
        QVERIFY(!w->autosaveBox->isChecked());
        QCOMPARE(w->speedBox->value(), 10);
        QCOMPARE(w->pageLimitBox->value(), 76);
        QCOMPARE(w->session->host(), QByteArray("127.0.0.1:8080"));
        QVERIFY(w->run().KeywordList.isEmpty()); // the list itself waits for an import
    }

    void speedZeroShowsOne()
    {
        putIni("[config]\r\nspeed=0\r\nmaxpage=$14\r\nautosave=-1\r\n");
        auto w = openWindow(m_dir->path());
        QCOMPARE(w->speedBox->value(), 1);
        QCOMPARE(w->pageLimitBox->value(), 20);
        QVERIFY(w->autosaveBox->isChecked());
    }

    void saveOnAFreshFile()
    {
        auto w = openWindow(m_dir->path());
        w->progressButton->click();
        QCOMPARE(ini(), QByteArray("[config]\r\nfilename=\r\nprocess=0\r\nquchong=0\r\nautosave=0\r\nspeed=5\r\n"
                                   "maxpage=76\r\n"));
        QCOMPARE(w->run().KeywordIndex, 1); // raised from 0, and stays so
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].kind, Request::Plain);
        QCOMPARE(m_requests[0].text, QStringLiteral("已经保存当前手机号码搜索进程！"));
    }

    void saveAndRestartResumesTheKeyword()
    {
        putIni("[config]\r\nhost=127.0.0.1:8080\r\n");
        auto w = openWindow(m_dir->path());
        w->keywordFileEdit->setText(QStringLiteral("D:\\关键词\\广州.txt"));
        w->run().KeywordIndex = 5;
        w->dedupeBox->setChecked(true);
        w->autosaveBox->setChecked(true);
        w->speedBox->setValue(30);
        // A box emptied by the user holds no number: it is saved as 1.
        w->pageLimitBox->setFocus();
        QTest::keyClick(w->pageLimitBox, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->pageLimitBox, Qt::Key_Backspace);
        QCOMPARE(w->pageLimitBox->cleanText(), QString());
        w->progressButton->click();
        QCOMPARE(ini(), "[config]\r\nhost=127.0.0.1:8080\r\nfilename=" + Ansi::fromUnicode(u"D:\\关键词\\广州.txt") +
                            "\r\nprocess=4\r\nquchong=1\r\nautosave=1\r\nspeed=30\r\nmaxpage=1\r\n");
        QCOMPARE(w->run().KeywordIndex, 5);
        w.reset();

        auto again = openWindow(m_dir->path());
        QCOMPARE(again->run().KeywordIndex, 4);
        QCOMPARE(again->keywordFileEdit->text(), QStringLiteral("D:\\关键词\\广州.txt"));
        QVERIFY(again->dedupeBox->isChecked());
        QCOMPARE(again->speedBox->value(), 30);
        QCOMPARE(again->pageLimitBox->value(), 1);
        QCOMPARE(again->session->host(), QByteArray("127.0.0.1:8080"));
    }

    // A keyword file may have line breaks in its name; saved by "进程",
    // the path must stay one value and change no other setting.
    void lineBreaksInTheKeywordPathAddNoKeys()
    {
        const QString name = QStringLiteral("k\nhost=127.0.0.1:18089\n.txt");
        const QString keywords = m_dir->filePath(name);
        QFile file(keywords);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a\r\n");
        file.close();
        putIni("[config]\r\nspeed=9\r\n");
        Dialogs::setHook([&](const Request &r) {
            m_requests.append(r);
            Answer a;
            if (r.kind == Request::OpenFile)
                a.files = QStringList{keywords};
            return a;
        });

        auto w = openWindow(m_dir->path());
        w->importButton->click();
        QCOMPARE(w->keywordFileEdit->text(), QDir::toNativeSeparators(keywords)); // shown as it is
        w->progressButton->click();
        QCOMPARE(m_requests.last().text, QStringLiteral("已经保存当前手机号码搜索进程！"));
        w.reset();

        auto again = openWindow(m_dir->path());
        QCOMPARE(again->session->host(), QByteArray("www.baidu.com"));
        QCOMPARE(again->keywordFileEdit->text(), QDir::toNativeSeparators(keywords).remove(QLatin1Char('\n')));
        QCOMPARE(again->speedBox->value(), 9);
        QCOMPARE(ini().count('\n'), 7); // the section and six keys, one line each
    }
#ifdef Q_OS_LINUX
    // An installed program's folder takes no new files (/proc refuses them
    // even to root): the settings go to the user's configuration folder,
    // which the first save creates, and come back from there at the next start.
    void installedProgramKeepsSettingsInTheConfigFolder()
    {
        const QString config = m_dir->filePath(QStringLiteral("home/.config/harvelo"));
        auto environment = [&] {
            WindowEnvironment env = scriptedEnvironment(m_browser, QStringLiteral("/proc"));
            env.userConfigDir = config;
            return env;
        };
        auto w = std::make_unique<MainWindow>(environment());
        QCOMPARE(w->files->settingsFilePath(), config + QStringLiteral("/harvelo.ini"));
        w->speedBox->setValue(12);
        w->progressButton->click();
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].text, QStringLiteral("已经保存当前手机号码搜索进程！"));
        QCOMPARE(fileBytes(config + QStringLiteral("/harvelo.ini")),
                 QByteArray("[config]\r\nfilename=\r\nprocess=0\r\nquchong=0\r\nautosave=0\r\nspeed=12\r\n"
                            "maxpage=76\r\n"));
        w.reset();

        auto again = std::make_unique<MainWindow>(environment());
        QCOMPARE(again->speedBox->value(), 12);
    }
#endif

    // Running as root, a read-only folder does not refuse the write; a folder
    // that does not exist refuses it the same way.
    void refusedSaveShowsTheErrorOnly()
    {
        const QString exeDir = m_dir->filePath(QStringLiteral("gone"));
        auto w = openWindow(exeDir);
        w->progressButton->click();
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].kind, Request::Error);
        QCOMPARE(m_requests[0].text, QStringLiteral("Unable to write to ") +
                                         QDir::toNativeSeparators(exeDir + QStringLiteral("/harvelo.ini")) +
                                         QStringLiteral("."));
        QVERIFY(!QFileInfo::exists(exeDir));
    }

    // A settings file that is no regular file is not opened: the window
    // starts with the defaults and says so once; 进程 then reports that it
    // cannot write there and leaves the FIFO as it is. The FIFO's writer
    // answers any reader with settings of its own, so a window that read it
    // would show them. 进程 is not tried on the link: a program that wrote
    // through it as root would put a plain file in place of /dev/null.
    void nonRegularFileGivesTheDefaults_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("a FIFO") << true;
        QTest::newRow("a link to /dev/null") << false;
    }

    void nonRegularFileGivesTheDefaults()
    {
        QFETCH(bool, fifo);
        std::unique_ptr<FifoWriter> writer;
        if (fifo) {
            writer = std::make_unique<FifoWriter>(iniPath(), "[config]\r\nspeed=9\r\nmaxpage=3\r\nprocess=7\r\n");
            QVERIFY(writer->made());
        } else {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), iniPath()));
        }
        auto w = openWindow(m_dir->path());
        QTRY_COMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].kind, Request::Warning);
        QCOMPARE(m_requests[0].text, QStringLiteral("设置文件 %1 不是普通文件，程序以默认设置启动，进程无法保存")
                                         .arg(QDir::toNativeSeparators(iniPath())));
        QCOMPARE(w->speedBox->value(), 5);
        QCOMPARE(w->pageLimitBox->value(), 76);
        QCOMPARE(w->run().KeywordIndex, 0);

        if (!fifo)
            return;
        w->progressButton->click();
        QCOMPARE(m_requests.size(), 2); // said once at start, then the refused save
        QCOMPARE(m_requests[1].kind, Request::Error);
        QCOMPARE(m_requests[1].text, QStringLiteral("Unable to write to ") +
                                         QDir::toNativeSeparators(iniPath()) + QStringLiteral("."));
        QVERIFY(!QFileInfo(iniPath()).isFile());
        QCOMPARE(writer->answered(), 0);
    }
};

QTEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
