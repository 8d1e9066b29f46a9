#pragma once

#include "core/export.h"

#include <QObject>
#include <QPointer>

#include <QMenu>
#include <QQuickWindow>
#include <QSystemTrayIcon>

/// @brief The tray icon with its menu ("Show Window", a separator, "Exit App"), and the window's
/// close requests. Listeners connect to the signals; nothing here decides what happens.
class APP_EXPORT TrayService : public QObject {
    Q_OBJECT
public:
    static TrayService &global();

    /// Shows the tray icon with its menu (once).
    void setup();
    /// Turns close requests of @p window into windowClose() (the window stays).
    void preventClose(QQuickWindow *window);
    /// Shows the context menu at the pointer.
    void popUpContextMenu();

    /// The total of unread notices, shown as a badge on the icon and in its tooltip.
    void setUnreadCount(int count);
    /// Whether the notice server is reachable; while it is not, the icon is grey and says so.
    void setConnected(bool connected);
    [[nodiscard]] int unreadCount() const { return m_unread; }
    [[nodiscard]] bool isConnected() const { return m_connected; }
    [[nodiscard]] QString toolTip() const;

    [[nodiscard]] QSystemTrayIcon *icon() const { return m_icon; }
    [[nodiscard]] QMenu *menu() const { return m_menu; }

    static constexpr auto kShowWindow = "show_window";
    static constexpr auto kExitApp = "exit_app";

Q_SIGNALS:
    void trayMenuItemClick(const QString &key);
    void trayIconMouseDown();
    void trayIconRightMouseDown();
    void windowClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TrayService() = default;

    void refreshIcon();

    QPointer<QSystemTrayIcon> m_icon;
    int m_unread = 0;
    bool m_connected = true;
    QPointer<QMenu> m_menu;
};

/// Shows @p window (restored when minimised) in front, with the focus.
APP_EXPORT void bringWindowToFront(QQuickWindow *window);
