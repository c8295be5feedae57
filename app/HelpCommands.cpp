// The main window's links to the outside: the home page and the about box.
#include "app/MainWindow.h"

void MainWindow::openHomePage()
{
    // Opens the maker's home page once the outside links exist.
}

void MainWindow::showAbout()
{
    // Shows the about box once it has its content.
}
