// Where the settings file lives: beside the program when it is there or the
// folder takes new files, in the user's configuration folder otherwise.
#include "files/SettingsLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString ProgramFolder = QStringLiteral("/opt/harvelo");
const QString ConfigFolder = QStringLiteral("/home/user/.config/harvelo");
}

// The decision and its use on disk are tested apart: choice() hands ChooseSettingsFolder the facts
// about the folders as flags, while the later tests let SettingsFilePath find them out in real
// folders and return a full file path.
class TestSettingsLocation : public QObject
{
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<bool>("fileBesideProgram");
        QTest::addColumn<bool>("programFolderWritable");
        QTest::addColumn<QString>("userConfigFolder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file beside a writable folder: portable use") << true << true << ConfigFolder << ProgramFolder;
        // An existing file outweighs the writable flag: true and false still give the program
        // folder.
        QTest::newRow("file beside a read-only folder is still used") << true << false << ConfigFolder << ProgramFolder;
        QTest::newRow("no file yet, folder writable: created beside") << false << true << ConfigFolder << ProgramFolder;
        QTest::newRow("neither: the user's configuration folder") << false << false << ConfigFolder << ConfigFolder;
        // With nowhere else to go, the program folder is the answer although it is not writable,
        // so the caller still gets a folder.
        QTest::newRow("neither, and no configuration folder known") << false << false << QString() << ProgramFolder;
    }

    void choice()
    {
        QFETCH(bool, fileBesideProgram);
        QFETCH(bool, programFolderWritable);
        QFETCH(QString, userConfigFolder);
        QFETCH(QString, expected);
        QCOMPARE(ChooseSettingsFolder(ProgramFolder, fileBesideProgram, programFolderWritable, userConfigFolder),
                 expected);
    }

    void pathBesideAWritableProgram()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config/harvelo"));
        QCOMPARE(SettingsFilePath(dir.path(), QStringLiteral("harvelo.ini"), config),
                 dir.filePath(QStringLiteral("harvelo.ini")));
        // Settling on the program folder must not create the configuration folder as a side
        // effect.
        QVERIFY(!QFileInfo::exists(config));
    }

#ifdef Q_OS_LINUX
    void pathInTheConfigFolderWhenTheProgramFolderRefuses()
    {
        // /proc takes no new files even from root, so the refusal does not depend on who runs the
        // test, as removed write permission would.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config/harvelo"));
        QCOMPARE(SettingsFilePath(QStringLiteral("/proc"), QStringLiteral("finder.ini"), config),
                 config + QStringLiteral("/finder.ini"));
        // Neither "config" nor "harvelo" existed before the call, so the parent folder has to be
        // made as well.
        QVERIFY(QFileInfo(config).isDir()); // ready for the first save
    }

    // A file the administrator left beside the program is used even where
    // nothing new can be created (here /proc/self: "environ" stands in for it).
    void existingFileBesideARefusingFolderIsKept()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config/harvelo"));
        QCOMPARE(SettingsFilePath(QStringLiteral("/proc/self"), QStringLiteral("environ"), config),
                 QStringLiteral("/proc/self/environ"));
        // A file found beside the program settles the matter before any configuration folder is
        // made.
        QVERIFY(!QFileInfo::exists(config));
    }
#endif
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
