#pragma once
// The program's own pages, compiled in with the Qt resource system.
#include <QString>

// The browser pane's first page, before the first search: rich text of the
// program's own (no links, no scripts).
QString welcomePage();
