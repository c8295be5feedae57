// The number boxes of the settings row as a user types into them: what is
// typed stays until editing ends, then it is brought into the box's range.
#include "support/ScriptedBrowser.h"

#include "app/MainWindow.h"
#include "platform/SpinEdit.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

// Types into the two number boxes with simulated keys and compares three readings: the text,
// spinEditNumber() and value(). Before editing ends, the text and spinEditNumber() follow the keys
// even outside the range; after Tab or Enter the three must agree on a number inside it. The
// window is built anew by init() before a test or data row and dropped by cleanup(), so a number
// left in a box does not reach the next one. The folder behind m_dir is shared by them.
class TestNumberBoxes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ScriptedBrowser *m_browser = nullptr;
    std::unique_ptr<MainWindow> m_w;

    // Looks the box up by object name. The result is null when no QSpinBox has that name, so a
    // name taken from a data row is checked before use.
    QSpinBox *box(const QString &name) { return m_w->findChild<QSpinBox *>(name); }

private slots:
    void init()
    {
        m_w = std::make_unique<MainWindow>(scriptedEnvironment(m_browser, m_dir.path()));
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    }
    void cleanup() { m_w.reset(); }

    void typedNumbersAreTakenThenBroughtIntoRange_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byTab"); // editing ends by Tab (focus leaves), else by Enter
        // What spinEditNumber() gives before editing ends, not yet held to the range; the last
        // column is the number after it.
        QTest::addColumn<int>("readWhileTyping");
        QTest::addColumn<int>("value");
        QTest::newRow("speed 2000, Tab") << "speedBox" << "2000" << true << 2000 << 1000;
        QTest::newRow("speed 2000, Enter") << "speedBox" << "2000" << false << 2000 << 1000;
        QTest::newRow("speed 0, Tab") << "speedBox" << "0" << true << 0 << 1;
        QTest::newRow("speed -7, Tab") << "speedBox" << "-7" << true << -7 << 1;
        QTest::newRow("speed 30, Tab") << "speedBox" << "30" << true << 30 << 30;
        // Twenty digits do not fit an int, so the two readings part: 1, the minimum, while typing,
        // but 1000, the maximum, once editing ends.
        QTest::newRow("speed 99999999999999999999, Tab") << "speedBox" << "99999999999999999999" << true << 1 << 1000;
        QTest::newRow("pages 100, Tab") << "pageLimitBox" << "100" << true << 100 << 76;
        QTest::newRow("pages 0, Enter") << "pageLimitBox" << "0" << false << 0 << 1;
        QTest::newRow("pages 12, Tab") << "pageLimitBox" << "12" << true << 12 << 12;
    }
    void typedNumbersAreTakenThenBroughtIntoRange()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(bool, byTab);
        QFETCH(int, readWhileTyping);
        QFETCH(int, value);
        // The fetched QString hides the method of the same name, hence this->.
        QSpinBox *spin = this->box(box);
        QVERIFY(spin);
        m_w->activateWindow();
        // Focus takes effect only in an active window, and the Tab rows end editing by moving it.
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        spin->setFocus();
        // With the old number selected the first key replaces it; otherwise the digits would be
        // added to it.
        spin->selectAll();
        QTest::keyClicks(spin, typed);
        // Every keystroke was taken, and the run reads the number as typed.
        QCOMPARE(spin->cleanText(), typed);
        QCOMPARE(spinEditNumber(spin), readWhileTyping);

        if (byTab)
            QTest::keyClick(spin, Qt::Key_Tab);
        else
            QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(spin->value(), value);
        QCOMPARE(spin->cleanText(), QString::number(value));
        QCOMPARE(spinEditNumber(spin), value);
    }

    void anEmptyBoxBecomesTheLeastValue()
    {
        // Nothing typed counts as the box's minimum, at the tick and when
        // editing ends alike.
        QSpinBox *spin = box(QStringLiteral("speedBox"));
        // Starts away from 1, so the 1 expected below cannot be the number that was there before.
        spin->setValue(8);
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        spin->setFocus();
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Delete);
        QCOMPARE(spin->cleanText(), QString());
        QCOMPARE(spinEditNumber(spin), 1);
        QTest::keyClick(spin, Qt::Key_Tab);
        QCOMPARE(spin->value(), 1);
        QCOMPARE(spin->cleanText(), QStringLiteral("1"));
    }

    void lettersAreRefused()
    {
        QSpinBox *spin = box(QStringLiteral("pageLimitBox"));
        spin->setValue(20);
        spin->setFocus();
        spin->selectAll();
        // The 3 replaces the selected 20 and the a is dropped, which leaves 3.
        QTest::keyClicks(spin, QStringLiteral("3a"));
        QCOMPARE(spin->cleanText(), QStringLiteral("3"));
    }
};

QTEST_MAIN(TestNumberBoxes)
#include "tst_numberboxes.moc"
