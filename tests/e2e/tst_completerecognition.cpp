// 全面识别 in a whole run as a user makes it: the real window and browser
// against a fake service on 127.0.0.1, a page that writes its numbers in
// groups, with the country code, in full-width digits and in the 19x
// ranges. With the box ticked those are listed; with it off the page lists
// what the fixed scan always listed.
#include "support/FakeSearchServer.h"
#include "support/Files.h"
#include "support/WebEngineWindow.h"

#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "search/MobileRanges.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

const QString kDone = QStringLiteral("搜索已经结束!");

QByteArray respond(const QByteArray &)
{
    return Ansi::fromUnicode(
        u"<html><head><meta charset=\"gbk\"></head><body>"
        u"<div>联系电话：138-1234-5678（王经理）</div>"
        u"<div>手机 +86 139 1234 5678 微信同号</div>"
        u"<div>全角：１５８１２３４５６７８</div>"
        u"<div>电信 19912345678，广电 192 0000 1111</div>"
        u"<div>订单号 201913700000001 已发货</div>"
        u"<div>座机 0755-12345678 客服 400-123-4567</div>"
        u"<div>张先生 18600000003</div>"
        u"</body></html>");
}

} // namespace

class TestCompleteRecognition : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeSearchServer> m_server;
    QList<Dialogs::Request> m_shown;
    QString m_keywordFile;

    QByteArray settings() const { return fileBytes(m_dir.filePath(QStringLiteral("harvelo.ini"))); }

    // One keyword, one page, at speed 1: the numbers listed.
    QList<QByteArray> runOnce(MainWindow &w, bool import = true)
    {
        if (import)
            w.importButton->click();
        w.searchButton->click();
        if (!QTest::qWaitFor([&] { return w.panelText(6) == kDone; }, 60000))
            return {QByteArrayLiteral("the run did not end")};
        return w.resultModel->numbers();
    }

private slots:
    void initTestCase()
    {
        if (!MobileRanges::available())
            QSKIP("built without libphonenumber: there is no complete recognition");
        m_server = std::make_unique<FakeSearchServer>(respond);
        QVERIFY(m_server->listen());
        QVERIFY(writeBytes(m_dir.filePath(QStringLiteral("harvelo.ini")),
                           "[config]\r\nhost=" + m_server->hostAndPort() + "\r\nspeed=1\r\nmaxpage=1\r\n"));
        m_keywordFile = m_dir.filePath(QStringLiteral("keywords.txt"));
        QVERIFY(writeBytes(m_keywordFile, Ansi::fromUnicode(u"手机 批发\r\n")));
        Dialogs::setHook([this](const Dialogs::Request &r) {
            m_shown.append(r);
            Dialogs::Answer a;
            if (r.kind == Dialogs::Request::OpenFile)
                a.files = {m_keywordFile};
            if (r.kind == Dialogs::Request::Input)
                a.value = QStringLiteral("0");
            if (r.kind == Dialogs::Request::Confirmation)
                a.button = Dialogs::Answer::Yes;
            return a;
        });
    }

    void cleanupTestCase() { Dialogs::setHook({}); }

    void offListsWhatTheFixedScanLists()
    {
        // No key in the settings file: the box is off, as before it existed.
        auto w = showWebEngineWindow(m_dir.path());
        QVERIFY(w->completeBox->isEnabled());
        QVERIFY(!w->completeBox->isChecked());
        QCOMPARE(runOnce(*w), (QList<QByteArray>{"13700000001", "18600000003"}));
        QVERIFY(!settings().contains("quanmian"));
    }

    void tickedListsEveryForm()
    {
        auto w = showWebEngineWindow(m_dir.path());
        QTest::mouseClick(w->completeBox, Qt::LeftButton, {}, QPoint(w->completeBox->width() - 6, w->completeBox->height() / 2));
        QVERIFY(w->completeBox->isChecked());
        QVERIFY2(settings().contains("quanmian=1\r\n"), settings().constData());
        QCOMPARE(runOnce(*w), (QList<QByteArray>{"13812345678", "13912345678", "15812345678", "19912345678",
                                                 "19200001111", "18600000003"}));
        for (const auto &r : m_shown)
            QVERIFY2(r.kind != Dialogs::Request::Error, qPrintable(r.text));
    }

    void theChoiceHoldsAfterARestart()
    {
        auto w = showWebEngineWindow(m_dir.path());
        QVERIFY(w->completeBox->isChecked());
        w->completeBox->click();
        QVERIFY2(settings().contains("quanmian=0\r\n"), settings().constData());
        w.reset();
        w = showWebEngineWindow(m_dir.path());
        QVERIFY(!w->completeBox->isChecked());
    }
};

QTEST_MAIN(TestCompleteRecognition)
#include "tst_completerecognition.moc"
