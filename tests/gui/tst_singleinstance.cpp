// One copy of the program per settings file: the first start owns it, a
// second start with the same file (however its path is spelled) asks the
// owner to show itself, another settings file is another program, and an
// owner that has gone leaves the file to the next start.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void secondStartAsksTheOwnerToShow_data()
    {
        QTest::addColumn<QString>("secondPath");
        QTest::newRow("the same path") << QStringLiteral("folder/harvelo.ini");
        QTest::newRow("through .. and a second slash") << QStringLiteral("folder/../folder//harvelo.ini");
        QTest::newRow("through a link to the folder") << QStringLiteral("link/harvelo.ini");
    }

    void secondStartAsksTheOwnerToShow()
    {
        QFETCH(QString, secondPath);
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
        QFile::link(m_dir.filePath(QStringLiteral("folder")), m_dir.filePath(QStringLiteral("link")));

        SingleInstance owner(m_dir.filePath(QStringLiteral("folder/harvelo.ini")));
        QCOMPARE(owner.claim(), SingleInstance::Claim::Owner);
        QSignalSpy shown(&owner, &SingleInstance::showRequested);

        SingleInstance second(m_dir.filePath(secondPath));
        QCOMPARE(second.lockPath(), owner.lockPath());
        QCOMPARE(second.claim(), SingleInstance::Claim::OtherShown);
        QVERIFY(shown.wait(5000));
        QCOMPARE(shown.size(), 1);
    }

    void anotherSettingsFileIsAnotherProgram()
    {
        QVERIFY(m_dir.isValid());
        SingleInstance owner(m_dir.filePath(QStringLiteral("harvelo.ini")));
        QCOMPARE(owner.claim(), SingleInstance::Claim::Owner);
        SingleInstance renamed(m_dir.filePath(QStringLiteral("harvelo2.ini")));
        QVERIFY(renamed.lockPath() != owner.lockPath());
        QCOMPARE(renamed.claim(), SingleInstance::Claim::Owner);
    }

    void theNextStartOwnsWhatAGoneOwnerHeld()
    {
        QVERIFY(m_dir.isValid());
        const QString settings = m_dir.filePath(QStringLiteral("gone.ini"));
        {
            SingleInstance first(settings);
            QCOMPARE(first.claim(), SingleInstance::Claim::Owner);
        }
        SingleInstance next(settings);
        QCOMPARE(next.claim(), SingleInstance::Claim::Owner);
        // Its socket is its own, not the one the first left.
        SingleInstance third(settings);
        QSignalSpy shown(&next, &SingleInstance::showRequested);
        QCOMPARE(third.claim(), SingleInstance::Claim::OtherShown);
        QVERIFY(shown.wait(5000));
    }

    void aKilledOwnersLockIsTakenOver()
    {
        QVERIFY(m_dir.isValid());
        const QString settings = m_dir.filePath(QStringLiteral("killed.ini"));
        SingleInstance next(settings);
        // What a copy ended by kill -9 leaves: its lock, naming a process
        // that is gone, and its socket.
        QProcess gone;
        gone.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        gone.kill();
        QVERIFY(gone.waitForFinished());
        QFile lock(next.lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(QByteArray::number(pid) + "\nharvelo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        QFile socket(next.serverName());
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();

        QCOMPARE(next.claim(), SingleInstance::Claim::Owner);
        SingleInstance second(settings);
        QSignalSpy shown(&next, &SingleInstance::showRequested);
        QCOMPARE(second.claim(), SingleInstance::Claim::OtherShown);
        QVERIFY(shown.wait(5000));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
