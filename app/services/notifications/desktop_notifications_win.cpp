// Windows: toasts through the tray icon's messages, which Windows 10 and later show as toasts in
// the notification centre under the application's name. Chosen by CMake instead of the D-Bus file.
// The messages go through the client's one tray icon, so no second icon appears beside it.
#include "desktop_notifications.h"

#include "core/logging.h"
#include "services/desktop/tray_service.h"

#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>

#include <limits>

namespace {
uint onScreen = 0; // the id of the message the tray shows now (0: none)
} // namespace

DesktopNotifications &DesktopNotifications::global() {
    static DesktopNotifications *service = new DesktopNotifications();
    return *service;
}

DesktopNotifications::DesktopNotifications() = default;

QCoro::Task<QStringList> DesktopNotifications::capabilities() {
    co_return QStringList{QStringLiteral("actions"), QStringLiteral("body")};
}

QCoro::Task<bool> DesktopNotifications::notify(const Toast &toast) {
    QSystemTrayIcon *tray = TrayService::global().icon();
    if (!tray) {
        qCWarning(lcDesktop) << "No tray icon yet: the toast is not shown";
        co_return false;
    }
    // Windows reports a click on the latest message only: it goes to the latest toast's handler.
    static QPointer<QSystemTrayIcon> connected;
    if (connected != tray) {
        connected = tray;
        connect(tray, &QSystemTrayIcon::messageClicked, this, [this] {
            if (onScreen == 0)
                return;
            if (const EventHandler handler = m_handlers.value(onScreen))
                handler(QStringLiteral("activated"));
        });
    }
    // Windows shows one message at a time: a newer toast takes the place of the one on screen.
    const QIcon icon(toast.imagePath.isEmpty() ? toast.iconPath : toast.imagePath);
    // A critical toast stays in the action centre until acted on: the longest time the tray allows
    // on screen (the system keeps it afterwards); its sound is the system's message sound.
    tray->showMessage(toast.title, toast.body, icon,
                      toast.critical ? std::numeric_limits<int>::max() : 10000);
    static uint messages = 0; // the tray's messages have no ids: number them
    onScreen = ++messages;
    m_groups.insert(toast.group, onScreen);
    remember(onScreen, toast.onEvent);
    co_return true;
}

void DesktopNotifications::removeGroup(const QString &group) {
    const uint id = m_groups.take(group);
    // The message on screen is withdrawn (an empty message removes it); the notification centre
    // keeps no handle for the older ones.
    if (id != 0 && id == onScreen) {
        if (QSystemTrayIcon *tray = TrayService::global().icon())
            tray->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon);
        onScreen = 0;
    }
}

void DesktopNotifications::closeId(uint id) {
    if (id == 0 || id != onScreen)
        return;
    if (QSystemTrayIcon *tray = TrayService::global().icon())
        tray->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon);
    onScreen = 0;
}

void DesktopNotifications::onActionInvoked(uint, const QString &) {}

void DesktopNotifications::onClosed(uint, uint) {}
