#pragma once

#include "core/export.h"

#include <QString>

#include <functional>

/// @brief One toast as the desktop shows it: title, plain text, pictures, how loud, and what its
/// clicks do.
struct APP_EXPORT Toast {
    /// "activated" for a click on the toast, "dismissed" when it was closed otherwise.
    using EventHandler = std::function<void(const QString &eventType)>;

    QString group; ///< tag and group: the channel id as text
    QString title;
    QString body;          ///< plain text
    QString iconPath;      ///< the application's icon, shown as the toast's logo
    QString imagePath;     ///< a picture shown inside the toast; empty for none
    bool critical = false; ///< stays on screen until the user acts on it
    bool sound = false;    ///< the desktop's new-message sound comes with it
    EventHandler onEvent;  ///< this toast's own clicks and dismissals
};

/// @brief Where the toasts that the notification gate lets through go: the desktop's toast service
/// (DesktopNotifications), unless another sink was set in its place.
///
/// The gate and the reminders only ever talk to this interface, so what they decide can be read
/// without a notification server; the desktop tests keep the real one.
class APP_EXPORT ToastSink {
public:
    virtual ~ToastSink() = default;
    /// Shows @p toast, replacing the toast of its group on screen.
    virtual void show(Toast toast) = 0;
    /// Withdraws the toast of @p group.
    virtual void removeGroup(const QString &group) = 0;
    /// Drops the toasts still waiting and closes every toast of this run (sign-out).
    virtual void closeAll() = 0;

    /// The sink in use: the desktop's toast service unless setGlobal named another.
    static ToastSink &global();
    /// Puts @p sink in the service's place (null: the desktop's again); the caller keeps ownership.
    static void setGlobal(ToastSink *sink);
};
