#include "app/TrayCommands.h"

#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/TrayIcon.h"
#include "resources/Pictures.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <utility>

TrayCommands::TrayCommands(QWidget *window, TrayMenuCommands commands)
    : QObject(window),
      trayAvailable(&TrayIcon::available),
      m_window(window),
      m_commands(std::move(commands)),
      m_menu(std::make_unique<QMenu>())
{
    setObjectName(QStringLiteral("trayCommands"));
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_menu->setFont(window->font());

    // Each command runs once the menu has closed, as a menu command should:
    // the about box and the exit question are modal and must not run inside
    // the menu's own event handling.
    auto add = [this](const char *name, const QString &caption, std::function<void()> TrayMenuCommands::*command) {
        QAction *action = m_menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(
            action, &QAction::triggered, this,
            [this, command] {
                if (const std::function<void()> &run = m_commands.*command)
                    runGuarded(run);
            },
            Qt::QueuedConnection);
        return action;
    };
    showAction = m_menu->addAction(QStringLiteral("显示主程序(&S)"));
    showAction->setObjectName(QStringLiteral("showAction"));
    connect(showAction, &QAction::triggered, this, &TrayCommands::showWindow, Qt::QueuedConnection);
    hideAction = m_menu->addAction(QStringLiteral("最小化显示(&M)"));
    hideAction->setObjectName(QStringLiteral("hideAction"));
    connect(hideAction, &QAction::triggered, this, &TrayCommands::hideToTray, Qt::QueuedConnection);
    contactAction = add("contactAction", QStringLiteral("与我们联系(&L)"), &TrayMenuCommands::contact);
    homePageAction = add("homePageAction", QStringLiteral("访问Brimcoe主页(&V)"), &TrayMenuCommands::homePage);
    aboutAction = add("aboutAction", QStringLiteral("关于本软件(&A)"), &TrayMenuCommands::about);
    m_menu->addSeparator();
    exitAction = add("exitAction", QStringLiteral("退 出(&Exit)"), &TrayMenuCommands::exit);
    showAction->setEnabled(false);

    m_icon = new TrayIcon(programIcon(), Dialogs::applicationTitle(), m_menu.get(), this);
    connect(m_icon, &TrayIcon::clicked, this, &TrayCommands::showWindow);

    window->installEventFilter(this);
}

TrayCommands::~TrayCommands() = default;

namespace {

// Back in the state it had before a minimise (normal or maximised).
void unminimise(QWidget *window)
{
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

} // namespace

QList<QWidget *> TrayCommands::shownDialogs() const
{
    QList<QWidget *> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == m_window || !w->isVisible() || w->windowType() != Qt::Dialog)
            continue;
        for (QWidget *owner = w->parentWidget(); owner; owner = owner->parentWidget())
            if (owner == m_window) {
                dialogs.append(w);
                break;
            }
    }
    return dialogs;
}

void TrayCommands::showWindow()
{
    showAction->setEnabled(false);
    hideAction->setEnabled(true);
    unminimise(m_window);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // The dialogs come back over the window, as they were shown; one the
    // window manager minimised with the window comes back too.
    const QList<QPointer<QWidget>> hidden = std::exchange(m_hiddenDialogs, {});
    for (QWidget *dialog : hidden)
        if (dialog) {
            unminimise(dialog);
            // QWidget's own show: the dialog's modal loop is still running.
            dialog->QWidget::setVisible(true);
        }
    for (QWidget *dialog : shownDialogs())
        if (dialog->windowState() & Qt::WindowMinimized)
            dialog->showNormal();
    // While a dialog waits, the window takes no input: the dialog goes in front.
    QWidget *front = QApplication::activeModalWidget();
    if (front && shownDialogs().contains(front)) {
        front->raise();
        front->activateWindow();
    }
}

void TrayCommands::hideToTray()
{
    hideAction->setEnabled(false);
    showAction->setEnabled(true);
    // QWidget's own hide, not the dialog's: hiding a dialog ends its modal
    // loop as if it had been closed, and a question hidden that way would
    // be answered by the tray (an exit question with "closed", which exits).
    for (QWidget *dialog : shownDialogs()) {
        m_hiddenDialogs.append(dialog);
        dialog->QWidget::setVisible(false);
    }
    m_window->hide();
    emit hiddenToTray();
}

void TrayCommands::showRunLine(const QString &line)
{
    m_icon->setToolTip(line.isEmpty() ? Dialogs::applicationTitle() : line);
}

bool TrayCommands::bringOpenDialogToFront()
{
    if (!m_hiddenDialogs.isEmpty()) {
        showWindow();
        return true;
    }
    QWidget *front = QApplication::activeModalWidget();
    if (!front || !shownDialogs().contains(front))
        return false;
    unminimise(front);
    front->raise();
    front->activateWindow();
    return true;
}

bool TrayCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        const bool minimised = (m_window->windowState() & Qt::WindowMinimized)
                               && !(change->oldState() & Qt::WindowMinimized);
        // Without a notification area there would be no way back to a hidden
        // window: the minimise then stays an ordinary one.
        if (minimised && !m_hidingFromMinimise && trayAvailable && trayAvailable()) {
            // Hidden once the window system has finished minimising it.
            m_hidingFromMinimise = true;
            QTimer::singleShot(0, this, [this] {
                m_hidingFromMinimise = false;
                if (m_window->windowState() & Qt::WindowMinimized)
                    hideToTray();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
