// The main window's links to the outside and its about box.
#include "app/AboutDialog.h"
#include "app/MainWindow.h"

namespace {

void openAddress(const WindowEnvironment &env, const QString &address)
{
    // The desktop's answer is not looked at: it shows its own complaint
    // where it has no browser or mail program.
    (env.openAddress ? env.openAddress : openWithDesktop)(address);
}

} // namespace

void MainWindow::openHomePage()
{
    openAddress(m_env, homePageUrl());
}

void MainWindow::openContactMail()
{
    openAddress(m_env, contactMailUrl());
}

void MainWindow::showAbout()
{
    if (aboutDialog)
        aboutDialog->showModal();
}
