#pragma once

#include "core/export.h"
#include "toast_sink.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <optional>

/// @brief The desktop's toast service: freedesktop Notifications over D-Bus on Linux (the platform's
/// toasts on Windows). One toast per group: a new toast of a group replaces the one before.
///
/// Toasts are handed to the server one at a time, in the order they were asked for: a toast must
/// know the id of its group's previous toast to replace it. While the server is busy, a newer toast
/// of a group takes the place of the older one still waiting, so a burst of notices queues at most
/// one toast per group and the screen ends with the newest of each.
class APP_EXPORT DesktopNotifications : public QObject, public ToastSink {
    Q_OBJECT
public:
    using EventHandler = Toast::EventHandler;

    static DesktopNotifications &global();

    /// The name toasts are shown under.
    static constexpr auto kApplicationName = "OVU Notification Services";
    /// Event handlers kept for toasts that may still be clicked (the oldest are forgotten first).
    static constexpr int kRememberedToasts = 256;

    /// Queues @p toast; it is shown once the toasts before it were handed over.
    void show(Toast toast) override;
    void removeGroup(const QString &group) override;
    /// Drops the toasts still waiting and closes every toast of this run on screen (sign-out).
    void closeAll() override;
    /// The server's capabilities (asked once).
    QCoro::Task<QStringList> capabilities();

    /// Toasts waiting to be handed to the server.
    [[nodiscard]] int pending() const { return int(m_queue.size()); }
    /// Toasts the server accepted in this run.
    [[nodiscard]] qint64 shownCount() const { return m_shownCount; }

Q_SIGNALS:
    /// The server took the toast of @p group (it is on screen).
    void shown(const QString &group);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    DesktopNotifications();
    QCoro::Task<> drain();
    QCoro::Task<bool> notify(const Toast &toast);
    void remember(uint id, EventHandler handler);
    /// Withdraws the toast @p id from the screen (the platform's way).
    void closeId(uint id);

    std::deque<Toast> m_queue;
    bool m_draining = false;
    QHash<QString, uint> m_groups; // group → the id of its toast on screen
    std::optional<QStringList> m_capabilities;
    QHash<uint, EventHandler> m_handlers; // the toasts of this run that may still be clicked
    std::deque<uint> m_handlerOrder;      // their ids, oldest first
    qint64 m_shownCount = 0;
    // Every toast of this run still on screen (a server may keep an older toast of a group beside
    // the newer one), and the sign-outs so far: a toast whose server answer comes after a sign-out
    // is closed at once.
    QSet<uint> m_onScreen;
    quint64 m_generation = 0;
};
