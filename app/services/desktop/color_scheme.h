#pragma once

#include "core/export.h"

#include <QDBusVariant>
#include <QObject>

/// @brief Whether the desktop asks programs for a dark or a light appearance, read at start and
/// followed while the client runs.
///
/// Linux: the freedesktop settings portal's "color-scheme" of the "org.freedesktop.appearance"
/// namespace (GNOME, Plasma and the other desktops with a portal set it). Windows: the "apps use
/// light theme" setting of the current user. The first answer comes asynchronously: the start never
/// waits on the session bus (a portal the bus has to start first can take a while).
class APP_EXPORT SystemColorScheme : public QObject {
    Q_OBJECT
public:
    /// The portal's values, in its numbering.
    enum class Scheme { NoPreference = 0, Dark = 1, Light = 2 };

    /// The process's one watcher; made and started on first use, on the main thread.
    static SystemColorScheme *instance();

    [[nodiscard]] Scheme scheme() const { return m_scheme; }
    [[nodiscard]] bool prefersDark() const { return m_scheme == Scheme::Dark; }
    /// True once the system answered (or said that it has no such setting).
    [[nodiscard]] bool known() const { return m_known; }

    /// Reads @p value as the portal's "color-scheme": anything else than 1 or 2 is no preference.
    [[nodiscard]] static Scheme fromPortalValue(const QVariant &value);

Q_SIGNALS:
    void changed();

private:
    explicit SystemColorScheme(QObject *parent = nullptr);
    /// The platform's part: asks once and follows the changes.
    void start();
    void setScheme(Scheme scheme);
    void settle();

    // Linux: one question to the portal, and its change signal.
    void readPortal(const QString &method);
    Q_SLOT void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

    Scheme m_scheme = Scheme::NoPreference;
    bool m_known = false;
};
