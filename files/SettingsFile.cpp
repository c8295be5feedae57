// The settings row, the keyword file's path and the keyword position, read
// from the settings file when the window opens and written by "进程".
#include "app/MainWindow.h"
#include "files/Settings.h"
#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/SpinEdit.h"

#include <QCheckBox>
#include <QLineEdit>

void TForm1::LoadSettings()
{
    Run.SettingsFileName = SettingsFileName(Ansi::fromUnicode(environment().exeFileName));
    const StoredSettings s = ReadSettings(settingsFilePath());
    Edit5->setText(Ansi::toUnicode(s.filename));
    Run.KeywordIndex = s.process;
    CheckBox1->setChecked(s.quchong);
    CheckBox2->setChecked(s.autosave);
    SpinEdit1->setValue(s.speed);
    SpinEdit2->setValue(s.maxpage);
    SearchHost = s.host;
}

void TForm1::SaveProgress()
{
    // The next search proposes 1 from now on, not 0.
    if (Run.KeywordIndex == 0)
        Run.KeywordIndex = 1;
    StoredSettings s;
    s.filename = Ansi::fromUnicode(Edit5->text());
    s.process = qint32(quint32(Run.KeywordIndex) - 1u); // 32-bit wrap-around, never undefined
    s.quchong = CheckBox1->isChecked();
    s.autosave = CheckBox2->isChecked();
    // The numbers as they stand in the boxes, not clamped.
    s.speed = spinEditNumber(SpinEdit1);
    s.maxpage = spinEditNumber(SpinEdit2);
    WriteSettings(settingsFilePath(), s);
}

void TForm1::SpeedButton8Click()
{
    SaveProgress();
    Dialogs::showMessage(this, QStringLiteral("已经保存当前手机号码搜索进程！"));
}
