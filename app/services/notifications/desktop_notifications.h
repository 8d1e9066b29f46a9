#pragma once

#include "core/export.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

/// @brief The desktop's toast service: freedesktop Notifications over D-Bus on Linux (the platform's
/// toasts on Windows). One toast per group: a new toast of a group replaces the one before.
class APP_EXPORT DesktopNotifications : public QObject {
    Q_OBJECT
public:
    struct Toast {
        QString group; ///< tag and group: the channel id as text
        QString title;
        QString body;      ///< plain text
        QString iconPath;  ///< the application's icon, shown as the toast's logo
        QString imagePath; ///< a picture shown inside the toast; empty for none
    };
    /// "activated" for a click on the toast, "dismissed" when it was closed otherwise.
    using ActivationHandler = std::function<void(const QString &eventType)>;

    static DesktopNotifications &global();

    /// The name toasts are shown under.
    static constexpr auto kApplicationName = "OVU Notification Services";

    QCoro::Task<bool> show(Toast toast);
    /// The one handler of clicks; a new one replaces the old.
    void setActivationHandler(ActivationHandler handler) { m_handler = std::move(handler); }
    void removeGroup(const QString &group);
    /// The server's capabilities (asked once).
    QCoro::Task<QStringList> capabilities();

Q_SIGNALS:
    void notifyDone();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    DesktopNotifications();
    QCoro::Task<bool> notify(Toast toast);

    ActivationHandler m_handler;
    QHash<QString, uint> m_groups; // group → the id of its toast on screen
    std::optional<QStringList> m_capabilities;
    bool m_notifying = false;
    QSet<uint> m_shown; // ids of this run's toasts
};
