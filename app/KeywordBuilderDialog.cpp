#include "app/KeywordBuilderDialog.h"

KeywordBuilderDialog::KeywordBuilderDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("keywordBuilderDialog"));
    setWindowTitle(QStringLiteral("创建关键词列表文件"));
    // The builder's controls come with the create command.
}
