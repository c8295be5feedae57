#pragma once
// The program's life in the notification area: the icon with its menu, and
// every minimise of the main window turned into hiding it there. A left click
// on the icon, or 显示主程序, brings the window back where and as it was.
// Hiding and showing touch nothing else: a search run goes on meanwhile.
//
// The window's open dialogs (a message box, a file dialog, the builder, the
// about box) go into the tray with it and come back with it, the one the
// window waits for in front: the tray is then the way back to all of them,
// also when the window manager minimised the window along with a dialog.
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;
class TrayIcon;

// What the menu's commands do; each runs through the default error handler.
struct TrayMenuCommands
{
    std::function<void()> contact;  // 与我们联系
    std::function<void()> homePage; // 访问Brimcoe主页
    std::function<void()> about;    // 关于本软件
    std::function<void()> exit;     // 退 出
};

class TrayCommands : public QObject
{
    Q_OBJECT

public:
    // Puts the icon up and watches the window's minimising; owned by the window.
    TrayCommands(QWidget *window, TrayMenuCommands commands);
    ~TrayCommands() override;

    QMenu *menu() const { return m_menu.get(); }
    TrayIcon *icon() const { return m_icon; }
    QAction *showAction = nullptr;     // 显示主程序(&S)
    QAction *hideAction = nullptr;     // 最小化显示(&M)
    QAction *contactAction = nullptr;  // 与我们联系(&L)
    QAction *homePageAction = nullptr; // 访问Brimcoe主页(&V)
    QAction *aboutAction = nullptr;    // 关于本软件(&A)
    QAction *exitAction = nullptr;     // 退 出(&Exit)

    // Whether there is a notification area to hide to, asked at each
    // minimise; tests replace it.
    std::function<bool()> trayAvailable;

    void showWindow();
    void hideToTray();
    // The tooltip: the run's line while a run goes on, else the title.
    void showRunLine(const QString &line);
    // For a tray command that needs the window: when a dialog of the window
    // is open, brings it to the front (with the window, if they are in the
    // tray) and returns true; the command then does nothing more.
    bool bringOpenDialogToFront();

signals:
    // The window has gone into the tray.
    void hiddenToTray();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window's dialogs on screen: top-level dialogs that it owns.
    QList<QWidget *> shownDialogs() const;

    QWidget *m_window;
    // The dialogs hidden to the tray with the window, in the order shown.
    QList<QPointer<QWidget>> m_hiddenDialogs;
    TrayMenuCommands m_commands;
    // The menu has no parent widget: parented to the main window it would be
    // blocked along with the window while the about box is open over it.
    std::unique_ptr<QMenu> m_menu;
    TrayIcon *m_icon = nullptr;
    bool m_hidingFromMinimise = false;
};
