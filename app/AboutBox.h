#pragma once
// TForm2, the about box: created hidden at start, shown modally on demand.
#include <QDialog>

class TForm2 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);
};
