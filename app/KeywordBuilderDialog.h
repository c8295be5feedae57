#pragma once
// KeywordBuilderDialog, the keyword list builder: created hidden at start, shown modally
// on demand.
#include <QDialog>

class KeywordBuilderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KeywordBuilderDialog(QWidget *parent = nullptr);
};
