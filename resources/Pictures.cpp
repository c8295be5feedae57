/*
 * Builds icons and raw picture data from the compiled-in resources, each public function first
 * making sure that these are registered.
 */
#include "resources/Pictures.h"

#include <QFile>

// The resources live in a static library, whose registration the linker
// would drop unless something refers to it.
static void registerPictures()
{
    static const bool done = [] {
        // The macro declares a global function, so this code cannot move into a namespace; the
        // static's initialiser runs it once, on the first call.
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)done;
}

QIcon buttonGlyph(const QString &name)
{
    registerPictures();
    const QString base = QLatin1String(":/pictures/") + name;
    QIcon icon;
    icon.addFile(base + QLatin1String(".png"), QSize(16, 16), QIcon::Normal);
    // For "stop" this is ":/pictures/stop-disabled.png", used instead of a greying computed by Qt.
    icon.addFile(base + QLatin1String("-disabled.png"), QSize(16, 16), QIcon::Disabled);
    return icon;
}

QIcon programIcon()
{
    registerPictures();
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/pictures/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

QByteArray aboutPicture(const QString &name)
{
    registerPictures();
    QFile file(QLatin1String(":/pictures/") + name + QLatin1String(".jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
