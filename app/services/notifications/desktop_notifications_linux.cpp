#include "desktop_notifications.h"
#include "sound_player.h"

#include "core/app_config.h"
#include "core/logging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>

#include <qcoro/qcorodbuspendingreply.h>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

/// Calls @p method of the notification server without waiting. A plain message, not a
/// QDBusInterface: that one asks the server to describe itself, blocking, each time it is made.
QDBusPendingCall callServer(const QString &method, const QVariantList &arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().asyncCall(message);
}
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
        const QDBusPendingReply<QStringList> reply = callServer(QStringLiteral("GetCapabilities"));
        co_await reply;
        if (!m_capabilities) // another caller may have asked meanwhile
            m_capabilities = reply.isValid() ? reply.value() : QStringList();
    }
    // A copy: handing the member itself to co_return would move it out of the cache.
    QStringList caps = *m_capabilities;
    co_return caps;
}

QCoro::Task<bool> DesktopNotifications::notify(const Toast &toast) {
    const QStringList caps = co_await capabilities();
    QString body = toast.body;
    if (caps.contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped(); // the body is text, never markup
    QVariantMap hints;
    // The installed desktop entry (com.ovu.NotificationServices.desktop): the server takes our name
    // and icon from it.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.ovu.NotificationServices"));
    if (!toast.imagePath.isEmpty())
        hints.insert(QStringLiteral("image-path"), toast.imagePath);
    // Transient: the server keeps no history of it (a notice's words stay nowhere after sign-out),
    // unless the deployment allows the history.
    if (!AppConfig::global().toastHistory)
        hints.insert(QStringLiteral("transient"), true);
    // Critical (urgency 2): the server keeps it on screen until the user acts on it.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(toast.critical ? 2 : 1)));
    // The sound theme's new-message event: a server that plays sounds (GNOME Shell, Plasma) gets it as
    // a hint; for the others (dunst, xfce4-notifyd, mako) it is played here.
    if (toast.sound && caps.contains(QStringLiteral("sound")))
        hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(SoundPlayer::kNewMessage));
    else if (toast.sound)
        SoundPlayer::global().play(QString::fromLatin1(SoundPlayer::kNewMessage));
    QStringList actions;
    if (caps.contains(QStringLiteral("actions")))
        actions << QStringLiteral("default") << QStringLiteral("Open");

    const quint64 generation = m_generation;
    const QDBusPendingReply<uint> reply =
        callServer(QStringLiteral("Notify"),
                   {QString::fromLatin1(kApplicationName), m_groups.value(toast.group, 0u), toast.iconPath,
                    toast.title, body, actions, hints, toast.critical ? 0 : -1});
    co_await reply;
    if (!reply.isValid()) {
        qCWarning(lcDesktop).noquote() << "The toast could not be shown:" << reply.error().message();
        co_return false;
    }
    if (generation != m_generation) {
        closeId(reply.value()); // shown for a session that has ended meanwhile
        co_return false;
    }
    m_onScreen.insert(reply.value());
    m_groups.insert(toast.group, reply.value());
    remember(reply.value(), toast.onEvent);
    co_return true;
}

void DesktopNotifications::removeGroup(const QString &group) {
    const auto it = m_groups.constFind(group);
    if (it == m_groups.constEnd())
        return;
    closeId(*it);
    m_onScreen.remove(*it);
    m_groups.erase(it);
}

void DesktopNotifications::closeId(uint id) {
    callServer(QStringLiteral("CloseNotification"), {id});
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action) {
    // The server may report the close before the click: a toast's handler outlives its group entry.
    if (action != QLatin1String("default"))
        return;
    const EventHandler handler = m_handlers.value(id);
    if (handler)
        handler(QStringLiteral("activated"));
}

void DesktopNotifications::onClosed(uint id, uint reason) {
    Q_UNUSED(reason)
    m_onScreen.remove(id);
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        if (*it == id) {
            m_groups.erase(it);
            break;
        }
    }
    const EventHandler handler = m_handlers.value(id);
    if (handler)
        handler(QStringLiteral("dismissed"));
}
