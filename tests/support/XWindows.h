#pragma once
// Driving a real program through the X server with xdotool, as a user would:
// finding its windows by title, clicking, typing.
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

inline QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

struct WindowBox
{
    qulonglong id = 0;
    QRect rect;
};

inline WindowBox geometry(qulonglong id)
{
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(id)});
    auto field = [&shell](const char *name) {
        return QRegularExpression(QLatin1String("%1=(-?\\d+)").arg(QLatin1String(name))).match(shell).captured(1).toInt();
    };
    return {id, QRect(field("X"), field("Y"), field("WIDTH"), field("HEIGHT"))};
}

// The newest visible window whose title matches and that is big enough to be
// a real window (Qt keeps a few tiny helper windows named after the program).
inline WindowBox findWindow(const QString &title)
{
    const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title})
                                .split(u'\n', Qt::SkipEmptyParts);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        const WindowBox box = geometry(it->toULongLong());
        if (box.rect.width() >= 100 && box.rect.height() >= 50)
            return box;
    }
    return {};
}

inline WindowBox waitForWindow(const QString &title, int timeoutMs = 30000)
{
    WindowBox box;
    const bool found = QTest::qWaitFor([&] { return (box = findWindow(title)).id != 0; }, timeoutMs);
    return found ? box : WindowBox{};
}

inline bool windowGone(const QString &title, int timeoutMs = 15000)
{
    return QTest::qWaitFor([&] { return findWindow(title).id == 0; }, timeoutMs);
}

inline void click(QPoint at)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Gives the window the keyboard, then types (text may be empty) and Enter.
inline void answer(qulonglong window, const QString &text)
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    if (!text.isEmpty())
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), text});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

// Clicks until the window the click opens shows up: the program may still be
// settling (the browser engine starts in the background) when the first
// click arrives. A modal window, once open, swallows further clicks.
inline WindowBox clickFor(QPoint at, const QString &title)
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        click(at);
        const WindowBox box = waitForWindow(title, 5000);
        if (box.id)
            return box;
    }
    return {};
}

// The centre of command-bar button `index` (0 = 导入): 56-pixel steps, 55 × 23.
inline QPoint button(QPoint origin, int index)
{
    return origin + QPoint(56 * index + 27, 12);
}
