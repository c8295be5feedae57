#include "app/WelcomePage.h"

#include "resources/Pages.h"

WelcomePage::WelcomePage(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("welcomePage"));
    // Read and selected, never followed: the page has no links, and should
    // one ever slip in, it leads nowhere.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // White, as the browser pane is when it shows a page.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
    document()->setDocumentMargin(12);
    setHtml(welcomePage());
}
