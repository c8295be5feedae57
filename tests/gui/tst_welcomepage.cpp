// The browser pane's first page: the way to begin, shown from the start
// until the first search starts and never again; the program's own text,
// with nothing to follow in it, and never read as a result page.
#include "app/MainWindow.h"
#include "app/WelcomePage.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "search/SearchSession.h"
#include "support/FakeSearchServer.h"
#include "support/Files.h"
#include "support/ScriptedBrowser.h"
#include "support/WebEngineWindow.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <memory>

namespace {

QString shownText(const MainWindow &w)
{
    const auto *page = qobject_cast<const WelcomePage *>(w.welcomePage);
    return page ? page->toPlainText() : QString();
}

} // namespace

class TestWelcomePage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ScriptedBrowser *m_browser = nullptr;
    std::unique_ptr<MainWindow> m_w;
    QString m_startAnswer; // empty: the start prompt is cancelled

private slots:
    void init()
    {
        m_startAnswer = QStringLiteral("0");
        Dialogs::setHook([this](const Dialogs::Request &r) {
            Dialogs::Answer a;
            if (r.kind == Dialogs::Request::Input) {
                a.button = m_startAnswer.isEmpty() ? Dialogs::Answer::Cancel : Dialogs::Answer::Ok;
                a.value = m_startAnswer;
            }
            if (r.kind == Dialogs::Request::Confirmation)
                a.button = Dialogs::Answer::Yes;
            return a;
        });
        m_w = std::make_unique<MainWindow>(scriptedEnvironment(m_browser, m_dir.path()));
        m_w->run().KeywordList = {"k1", "k2"};
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    }

    void cleanup()
    {
        m_w.reset();
        Dialogs::setHook({});
    }

    void showsTheWayAtStart_data()
    {
        QTest::addColumn<QString>("words");
        QTest::newRow("1 导入 a list") << QStringLiteral("导入");
        QTest::newRow("one keyword a line") << QStringLiteral("每行一个关键字");
        QTest::newRow("or 创建 one") << QStringLiteral("创建");
        QTest::newRow("2 速度") << QStringLiteral("速度[秒]");
        QTest::newRow("2 页数") << QStringLiteral("页数");
        QTest::newRow("3 搜索") << QStringLiteral("点搜索开始");
        QTest::newRow("4 保存") << QStringLiteral("点保存");
        QTest::newRow("终止") << QStringLiteral("终止：");
        QTest::newRow("进程") << QStringLiteral("进程：");
        QTest::newRow("the check, passed here by the person") << QStringLiteral("请您在这里亲自完成验证");
    }
    void showsTheWayAtStart()
    {
        QFETCH(QString, words);
        QVERIFY(m_w->welcomePage);
        QVERIFY(m_w->welcomePage->isVisible());
        QCOMPARE(m_w->welcomePage->parentWidget(), m_w->browserPanel);
        QVERIFY2(shownText(*m_w).contains(words), qPrintable(shownText(*m_w)));
        // The steps in their order.
        const QString text = shownText(*m_w);
        QVERIFY(text.indexOf(QStringLiteral("导入")) < text.indexOf(QStringLiteral("速度[秒]")));
        QVERIFY(text.indexOf(QStringLiteral("速度[秒]")) < text.indexOf(QStringLiteral("点搜索开始")));
        QVERIFY(text.indexOf(QStringLiteral("点搜索开始")) < text.indexOf(QStringLiteral("点保存")));
    }

    // Nothing in it leads anywhere: no link, no picture from anywhere.
    void holdsNothingToFollow()
    {
        const auto *page = qobject_cast<const WelcomePage *>(m_w->welcomePage);
        QVERIFY(page);
        QVERIFY(!page->openLinks());
        QVERIFY(!page->openExternalLinks());
        QVERIFY(!(page->textInteractionFlags() & (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard)));
        int fragments = 0;
        for (QTextBlock block = page->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                ++fragments;
                QVERIFY2(!it.fragment().charFormat().isAnchor(), qPrintable(it.fragment().text()));
                QVERIFY2(!it.fragment().charFormat().isImageFormat(), qPrintable(it.fragment().text()));
            }
        QVERIFY(fragments > 10);
    }

    void goesWithTheFirstSearchForGood()
    {
        // A search cancelled at its prompt starts nothing: the page stays.
        m_startAnswer.clear();
        m_w->searchButton->click();
        QVERIFY(m_w->welcomePage);
        QVERIFY(m_w->welcomePage->isVisible());

        m_startAnswer = QStringLiteral("0");
        m_w->searchButton->click();
        QCOMPARE(m_browser->navigations.size(), 1);
        QVERIFY(!m_w->welcomePage);
        QVERIFY(m_w->browserPanel->findChildren<WelcomePage *>().isEmpty());

        // The run ends, and another starts: it does not come back.
        m_w->stopButton->click();
        runGuarded([this] { m_w->session->tick(); });
        QVERIFY(m_w->searchButton->isEnabled());
        m_w->searchButton->click();
        QCOMPARE(m_browser->navigations.size(), 2);
        QVERIFY(!m_w->welcomePage);
        QVERIFY(m_w->browserPanel->findChildren<WelcomePage *>().isEmpty());
    }

    // With the real browser: until the first search the view is not shown
    // and has no page of its own; the first search shows it, started with
    // the program's page (its reader in place), in the first page's place,
    // and what a read finds there is the result page, nothing of the first
    // page's.
    void realBrowserTakesThePaneAtTheFirstSearch()
    {
        m_w.reset();
        FakeSearchServer server([](const QByteArray &) {
            return FakeReply(Ansi::fromUnicode(u"<html><body><div>结果 13900000001</div></body></html>"));
        });
        QVERIFY(server.listen());
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("harvelo.ini")),
                           "[config]\r\nhost=" + server.hostAndPort() + "\r\nspeed=1\r\nmaxpage=1\r\n"));
        m_w = showWebEngineWindow(dir.path());
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        auto *view = qobject_cast<QWebEngineView *>(m_w->browserView);
        QVERIFY(view);
        QVERIFY(m_w->welcomePage && m_w->welcomePage->isVisible());
        QVERIFY(!view->isVisible());

        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        m_w->run().KeywordList = {"k1"};
        m_w->searchButton->click();
        QVERIFY(!m_w->welcomePage);
        QVERIFY(view->isVisible());
        QVERIFY(!view->page()->scripts().find(QStringLiteral("__harveloReadPage")).isEmpty());
        QVERIFY(loaded.wait(20000));
        QCOMPARE(server.searchRequests.size(), 1);

        bool read = false;
        m_w->session->capturePage([&read] { read = true; });
        QTRY_VERIFY_WITH_TIMEOUT(read, 20000);
        QCOMPARE(m_w->run().PageLines, QList<QByteArray>{Ansi::fromUnicode(u"结果 13900000001")});
        m_w->stopButton->click();
    }
};

QTEST_MAIN(TestWelcomePage)
#include "tst_welcomepage.moc"
