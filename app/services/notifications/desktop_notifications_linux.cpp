#include "desktop_notifications.h"

#include "core/logging.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingReply>

#include <algorithm>

#include <qcoro/qcorodbuspendingreply.h>
#include <qcoro/qcorosignal.h>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

DesktopNotifications &DesktopNotifications::global() {
    static DesktopNotifications *service = new DesktopNotifications();
    return *service;
}

DesktopNotifications::DesktopNotifications() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
}

QCoro::Task<QStringList> DesktopNotifications::capabilities() {
    if (!m_capabilities) {
        QDBusInterface iface(kService, kPath, kInterface, QDBusConnection::sessionBus());
        const QDBusPendingReply<QStringList> reply = iface.asyncCall(QStringLiteral("GetCapabilities"));
        co_await reply;
        m_capabilities = reply.isValid() ? reply.value() : QStringList();
    }
    co_return *m_capabilities;
}

QCoro::Task<bool> DesktopNotifications::show(Toast toast) {
    // One Notify at a time: a toast must know the id of its group's previous toast to replace it.
    while (m_notifying)
        co_await qCoro(this, &DesktopNotifications::notifyDone);
    m_notifying = true;
    const bool shown = co_await notify(std::move(toast));
    m_notifying = false;
    Q_EMIT notifyDone();
    co_return shown;
}

QCoro::Task<bool> DesktopNotifications::notify(Toast toast) {
    const QStringList caps = co_await capabilities();
    QString body = toast.body;
    if (caps.contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped(); // the body is text, never markup
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("ovu_notification_services"));
    if (!toast.imagePath.isEmpty())
        hints.insert(QStringLiteral("image-path"), toast.imagePath);
    QStringList actions;
    if (caps.contains(QStringLiteral("actions")))
        actions << QStringLiteral("default") << QStringLiteral("Open");

    QDBusInterface iface(kService, kPath, kInterface, QDBusConnection::sessionBus());
    const QDBusPendingReply<uint> reply = iface.asyncCall(
        QStringLiteral("Notify"), QString::fromLatin1(kApplicationName), m_groups.value(toast.group, 0u),
        toast.iconPath, toast.title, body, actions, hints, -1);
    co_await reply;
    if (!reply.isValid()) {
        qCWarning(lcDesktop).noquote() << "The toast could not be shown:" << reply.error().message();
        co_return false;
    }
    m_groups.insert(toast.group, reply.value());
    if (m_shown.size() > 10000)
        m_shown.clear();
    m_shown.insert(reply.value());
    co_return true;
}

void DesktopNotifications::removeGroup(const QString &group) {
    const auto it = m_groups.constFind(group);
    if (it == m_groups.constEnd())
        return;
    QDBusInterface iface(kService, kPath, kInterface, QDBusConnection::sessionBus());
    iface.asyncCall(QStringLiteral("CloseNotification"), *it);
    m_groups.erase(it);
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action) {
    // The server may report the close before the click: our ids outlive their group entry.
    if (action != QLatin1String("default") || !m_shown.contains(id))
        return;
    if (m_handler)
        m_handler(QStringLiteral("activated"));
}

void DesktopNotifications::onClosed(uint id, uint reason) {
    Q_UNUSED(reason)
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        if (*it == id) {
            m_groups.erase(it);
            if (m_handler)
                m_handler(QStringLiteral("dismissed"));
            return;
        }
    }
}
