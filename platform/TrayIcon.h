#pragma once
// The program's icon in the desktop's notification area, with its tooltip and
// context menu. A left click is reported as clicked(); a double click adds
// nothing to the click that began it.
#include <QObject>

class QIcon;
class QMenu;
class QSystemTrayIcon;

class TrayIcon : public QObject
{
    Q_OBJECT

public:
    // The icon is put up at once and taken down when this object goes.
    // The menu stays the caller's.
    TrayIcon(const QIcon &icon, const QString &tooltip, QMenu *menu, QObject *parent = nullptr);
    ~TrayIcon() override;

    QString toolTip() const;
    // Cut as trayToolTip() cuts it.
    void setToolTip(const QString &tooltip);
    // A balloon from the icon, for news while the window is hidden.
    void showMessage(const QString &title, const QString &text);
    // Whether the desktop has a notification area right now.
    static bool available();

signals:
    void clicked();
    // Every balloon asked for, as it was asked for.
    void messageShown(const QString &title, const QString &text);

private:
    QSystemTrayIcon *m_icon;
};

// The tooltip as the notification area takes it: at most 63 bytes of the
// program's code page, cut before a character that would not fit whole.
QString trayToolTip(const QString &text);
