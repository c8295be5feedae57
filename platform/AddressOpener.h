#pragma once
// Outside addresses (web pages, mail addresses) are handed to the desktop's
// own handler; the program never reads from them. Windows take an opener of
// this type so tests can see what would have been opened instead.
#include <QString>
#include <functional>

using AddressOpener = std::function<void(const QString &address)>;

// The desktop's handler (xdg-open here, the shell's "open" on the program's
// home system). Whether it managed is not the program's business: a desktop
// without a browser or mail program answers for itself.
void openWithDesktop(const QString &address);
