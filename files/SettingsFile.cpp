// The settings row, the keyword file's path and the keyword position, read
// from the settings file when the window opens and written by "进程".
#include "app/MainWindow.h"
#include "files/Settings.h"
#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/SpinEdit.h"

#include <QCheckBox>
#include <QLineEdit>

void MainWindow::loadSettings()
{
    Run.SettingsFileName = SettingsFileName(Ansi::fromUnicode(environment().exeFileName));
    const StoredSettings s = ReadSettings(settingsFilePath());
    keywordFileEdit->setText(Ansi::toUnicode(s.filename));
    Run.KeywordIndex = s.process;
    dedupeBox->setChecked(s.quchong);
    autosaveBox->setChecked(s.autosave);
    speedBox->setValue(s.speed);
    pageLimitBox->setValue(s.maxpage);
    SearchHost = s.host;
}

void MainWindow::saveProgress()
{
    // The next search proposes 1 from now on, not 0.
    if (Run.KeywordIndex == 0)
        Run.KeywordIndex = 1;
    StoredSettings s;
    s.filename = Ansi::fromUnicode(keywordFileEdit->text());
    s.process = qint32(quint32(Run.KeywordIndex) - 1u); // 32-bit wrap-around, never undefined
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
