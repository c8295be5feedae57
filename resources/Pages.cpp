#include "resources/Pages.h"

#include <QFile>

QString welcomePage()
{
    // The resources live in a static library, whose registration the
    // linker would drop unless something refers to it.
    static const bool registered = [] {
        Q_INIT_RESOURCE(pages);
        return true;
    }();
    (void)registered;
    QFile file(QStringLiteral(":/pages/welcome.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
