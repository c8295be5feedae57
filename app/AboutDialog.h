#pragma once
// AboutDialog, the about box: created hidden at start, shown modally on demand.
#include <QDialog>

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
};
