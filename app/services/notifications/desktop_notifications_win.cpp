// Windows: toasts through the tray icon's messages, which Windows 10 and later show as toasts in
// the notification centre under the application's name. Chosen by CMake instead of the D-Bus file.
#include "desktop_notifications.h"

#include "core/logging.h"

#include <QGuiApplication>
#include <QIcon>
#include <QSystemTrayIcon>

namespace {
QSystemTrayIcon &trayIcon() {
    static QSystemTrayIcon *icon = [] {
        auto *tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/assets/images/AppIcon.svg")));
        tray->setToolTip(QString::fromLatin1(DesktopNotifications::kApplicationName));
        return tray;
    }();
    return *icon;
}
} // namespace

DesktopNotifications &DesktopNotifications::global() {
    static DesktopNotifications *service = new DesktopNotifications();
    return *service;
}

DesktopNotifications::DesktopNotifications() {
    // Windows reports a click on the latest message only: it goes to the latest toast's handler.
    connect(&trayIcon(), &QSystemTrayIcon::messageClicked, this, [this] {
        if (!m_handlerOrder.empty()) {
            const EventHandler handler = m_handlers.value(m_handlerOrder.back());
            if (handler)
                handler(QStringLiteral("activated"));
        }
    });
}

QCoro::Task<QStringList> DesktopNotifications::capabilities() {
    co_return QStringList{QStringLiteral("actions"), QStringLiteral("body")};
}

QCoro::Task<bool> DesktopNotifications::notify(const Toast &toast) {
    QSystemTrayIcon &tray = trayIcon();
    if (!tray.isVisible())
        tray.show();
    // Windows shows one message at a time: a newer toast takes the place of the one on screen.
    const QIcon icon(toast.imagePath.isEmpty() ? toast.iconPath : toast.imagePath);
    tray.showMessage(toast.title, toast.body, icon);
    m_groups.insert(toast.group, 0);
    static uint messages = 0; // the tray's messages have no ids: number them
    remember(++messages, toast.onEvent);
    co_return true;
}

void DesktopNotifications::removeGroup(const QString &group) {
    m_groups.remove(group); // the notification centre keeps no handle to withdraw a message
}

void DesktopNotifications::onActionInvoked(uint, const QString &) {}

void DesktopNotifications::onClosed(uint, uint) {}
