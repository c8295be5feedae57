// The Import command: a keyword file into the keyword list.
#include "app/MainWindow.h"
#include "app/NumberListModel.h"
#include "files/TextLines.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QLineEdit>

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
    Run.KeywordList.clear();
    Run.KeywordList = ReadTextLines(chosen);
    resultModel->clear();
}
