#pragma once
// The about box: the product's name and version, the maker's logo and credit
// banner, and three links to the outside. Created hidden at start-up and
// kept for the program's life, so a link once pressed stays marked.
#include "platform/AddressOpener.h"

#include <QDialog>

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(AddressOpener opener, QWidget *parent = nullptr);

    // Shows the box modally over the main window and returns when it is
    // closed; the tray icon stays usable meanwhile. Asked again while it is
    // open (from the tray), it brings the open box to the front instead.
    void showModal();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_shownBefore = false;
};
