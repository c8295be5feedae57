// 合并 of a file holding an empty line and a line of 600 MiB, through the
// window: both lines come out, the long one byte for byte, and the count says
// 2. Slow (label "slow"): out of a quick `ctest -LE slow`, run by
// scripts/test.sh and so in CI. The file is written and checked in pieces.
#include "app/BackgroundMerge.h"
#include "app/MainWindow.h"
#include "base/AnsiText.h"
#include "platform/Dialogs.h"
#include "support/RepeatedBytes.h"
#include "support/ScriptedBrowser.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using Dialogs::Answer;
using Dialogs::Request;

namespace {

constexpr qint64 HugeLine = qint64(600) << 20;

// The bytes the huge line repeats.
const QByteArray &hugeLineUnit()
{
    static const QByteArray unit = Ansi::fromUnicode(u"广州服装") + QByteArray("Tel:13900000001 \xFF");
    return unit;
}

} // namespace

class TestDataMergeHugeLine : public QObject
{
    Q_OBJECT

private slots:
    void hugeLineThroughTheWindow()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("huge.txt"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(writeRepeatedBytes(file, hugeLineUnit(), HugeLine));
            QCOMPARE(file.write("\r\n\r\n"), 4);
        }
        const QString output = dir.filePath(QStringLiteral("merged.txt"));
        QList<QStringList> answers = {{source}, {output}};
        QStringList errors;
        Dialogs::setHook([&](const Request &r) {
            Answer a;
            if (r.kind == Request::OpenFiles || r.kind == Request::SaveFile) {
                a.files = answers.isEmpty() ? QStringList() : answers.takeFirst();
                a.button = a.files.isEmpty() ? Answer::Cancel : Answer::Ok;
            } else if (r.kind == Request::Error) {
                errors.append(r.text);
            }
            return a;
        });
        ScriptedBrowser *browser = nullptr;
        auto window = std::make_unique<MainWindow>(scriptedEnvironment(browser, dir.path()));
        window->show();
        window->mergeButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window->findChild<BackgroundMerge *>(), 300000);
        QCOMPARE(errors, QStringList());
        QCOMPARE(window->panelText(6), QStringLiteral("文件合并整理完毕！共计：2"));
        window.reset();
        Dialogs::setHook(nullptr);
        QFile::remove(source);

        QFile merged(output);
        QVERIFY(merged.open(QIODevice::ReadOnly));
        QCOMPARE(merged.size(), HugeLine + 4);
        QCOMPARE(merged.read(2), QByteArray("\r\n"));
        QCOMPARE(firstDifferingPiece(merged, hugeLineUnit(), HugeLine), qint64(-1));
        QCOMPARE(merged.read(2), QByteArray("\r\n"));
    }
};

QTEST_MAIN(TestDataMergeHugeLine)
#include "tst_datamergehugeline.moc"
