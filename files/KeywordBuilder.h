#pragma once
// TForm3, the keyword list builder: created hidden at start, shown modally
// on demand.
#include <QDialog>

class TForm3 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm3(QWidget *parent = nullptr);
};
