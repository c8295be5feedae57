#pragma once
// The browser pane's first page: what to do first, in the program's own
// words, shown until the first search. It is the program's own text in a
// widget of its own, not a page in the browser: nothing is loaded for it,
// it holds no links, and the page reading never meets it.
#include <QTextBrowser>

class WelcomePage : public QTextBrowser
{
    Q_OBJECT

public:
    explicit WelcomePage(QWidget *parent = nullptr);
    // It asks for no more room than the browser pane that takes its place,
    // so the window's smallest size is the same before the first search and
    // after it; its text scrolls where the pane is small.
    QSize minimumSizeHint() const override { return {}; }
};
