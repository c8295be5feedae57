// The main window's file commands: import a keyword list, save the result
// list, the settings file (read at start, written by 进程), merge and the
// keyword list builder.
#include "app/BackgroundMerge.h"
#include "app/BusyCursor.h"
#include "app/MainWindow.h"
#include "app/KeywordBuilderDialog.h"
#include "app/NumberListModel.h"
#include "files/Merge.h"
#include "files/Settings.h"
#include "files/TextLines.h"
#include "platform/AnsiText.h"
#include "platform/Collation.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Guard.h"
#include "platform/SpinEdit.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QToolButton>

#include <memory>

void MainWindow::importKeywords()
{
    QString chosen;
    if (!Dialogs::getOpenFileName(this, QStringLiteral("导入关键字列表文件"), environment().exeDir, lastImportedFile,
                                  QStringLiteral("Text files(*.txt)|*.txt|All files(*.*)|*.*"), QStringLiteral("txt"),
                                  chosen))
        return;
    lastImportedFile = chosen;

    // The path shows while the file is read.
    keywordFileEdit->setText(QDir::toNativeSeparators(chosen));
    repaint();

    setPanelText(1, QString::number(CountFileLines(chosen)));
    // Emptied first: a file that cannot be read leaves no list behind.
    run().KeywordList.clear();
    run().KeywordList = ReadTextLines(chosen);
    resultModel->clear();
}

void MainWindow::saveResults()
{
    QString path;
    if (!Dialogs::getSaveFileName(this, QStringLiteral("搜索结果保存为"), QString(), QString(),
                                  QStringLiteral("Text files(*.txt)|*.txt|All files(*.*)|*.*"),
                                  QStringLiteral("txt"), path))
        return;
    WriteTextLines(path, resultModel->borrowedNumbers());
}

void MainWindow::loadSettings()
{
    run().SettingsFileName = SettingsFileName(Ansi::fromUnicode(environment().exeFileName));
    const StoredSettings s = ReadSettings(settingsFilePath());
    keywordFileEdit->setText(Ansi::toUnicode(s.filename));
    run().KeywordIndex = s.process;
    dedupeBox->setChecked(s.quchong);
    autosaveBox->setChecked(s.autosave);
    speedBox->setValue(s.speed);
    pageLimitBox->setValue(s.maxpage);
    session->setHost(s.host);
}

void MainWindow::saveProgress()
{
    // The next search proposes 1 from now on, not 0.
    if (run().KeywordIndex == 0)
        run().KeywordIndex = 1;
    StoredSettings s;
    s.filename = Ansi::fromUnicode(keywordFileEdit->text());
    s.process = qint32(quint32(run().KeywordIndex) - 1u); // 32-bit wrap-around, never undefined
    s.quchong = dedupeBox->isChecked();
    s.autosave = autosaveBox->isChecked();
    // The numbers as they stand in the boxes, not clamped.
    s.speed = spinEditNumber(speedBox);
    s.maxpage = spinEditNumber(pageLimitBox);
    WriteSettings(settingsFilePath(), s);
}

void MainWindow::saveProgressAndConfirm()
{
    saveProgress();
    Dialogs::showMessage(this, QStringLiteral("已经保存当前手机号码搜索进程！"));
}

void MainWindow::showKeywordBuilder()
{
    // Modal, but a running search goes on: its timer fires inside exec().
    if (keywordBuilder)
        keywordBuilder->exec();
}

void MainWindow::mergeDataFiles()
{
    const QString filter = QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*");
    const QString suffix = QStringLiteral("txt");
    QStringList sources;
    if (!Dialogs::getOpenFileNames(this, QStringLiteral("选择待合并的数据文件"), QString(), lastMergeSource, filter,
                                   suffix, sources))
        return;
    lastMergeSource = sources.first();
    QString output;
    if (!Dialogs::getSaveFileName(this, QStringLiteral("合并后的数据文件保存为"), QString(), QString(), filter, suffix,
                                  output))
        return;

    // The merge runs on a thread of its own, so the window, the tray and a
    // search run go on meanwhile; one merge at a time.
    auto busy = std::make_shared<BusyCursor>();
    setPanelText(6, QStringLiteral("数据正处理中..."));
    repaint();
    mergeButton->setEnabled(false);
    auto *merge = new BackgroundMerge(sources, output, this);
    connect(merge, &BackgroundMerge::finished, this, [this, merge, busy]() mutable {
        mergeButton->setEnabled(true);
        merge->deleteLater();
        busy.reset(); // the normal cursor is back before any message
        runGuarded([&] {
            if (!merge->failure().isEmpty())
                throw HarveloError(merge->failure());
            const MergeResult &result = merge->result();
            if (result.cancelled) {
                // Said plainly, so that an earlier merge's count is not taken
                // for this one's; unless a search run has shown something since.
                if (panelText(6) == QStringLiteral("数据正处理中..."))
                    setPanelText(6, QStringLiteral("文件合并已取消，输出文件未改动"));
                return;
            }
            if (result.written)
                setPanelText(6, QStringLiteral("文件合并整理完毕！共计：") + QString::number(result.lineCount));
            // What was read before an unreadable source is merged and
            // written; then the user learns which source stopped it.
            if (!result.sourceFailure.isEmpty())
                throw HarveloError(result.sourceFailure);
        });
    });
    merge->start();
}
