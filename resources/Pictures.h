#pragma once
// The pictures drawn by make-pictures.sh and compiled into the program.
#include <QIcon>

// A 16 x 16 button glyph with its greyed twin for the disabled state; name
// is one of import, search, stop, save, watch, pencil, build, merge,
// computer, exit.
QIcon buttonGlyph(const QString &name);

// The program icon (two mobile telephones), carried by every window.
QIcon programIcon();
