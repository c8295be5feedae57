#pragma once
// The pictures drawn by make-pictures.sh and compiled into the program.
#include <QIcon>

// A 16 x 16 button glyph with its greyed twin for the disabled state; name
// is one of import, search, stop, save, watch, pencil, build, merge,
// computer, exit.
QIcon buttonGlyph(const QString &name);

// The program icon (two mobile telephones), carried by every window.
QIcon programIcon();

// One of the about box's JPEG pictures as it is stored, undecoded: "logo"
// (66 x 46) or "banner" (188 x 18). Empty if there is no such picture.
QByteArray aboutPicture(const QString &name);
