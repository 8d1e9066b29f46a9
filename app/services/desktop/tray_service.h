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
    /// Whether new alerts are kept on this computer; while they are not, the tooltip says so.
    void setAlertsKept(bool kept);
    [[nodiscard]] int unreadCount() const { return m_unread; }
    [[nodiscard]] bool isConnected() const { return m_connected; }
    [[nodiscard]] QString toolTip() const;

    [[nodiscard]] QSystemTrayIcon *icon() const { return m_icon; }
    [[nodiscard]] QMenu *menu() const { return m_menu; }

    static constexpr auto kShowWindow = "show_window";
    static constexpr auto kExitApp = "exit_app";
    /// The preference that remembers the hint of the first close to the tray was shown to this user.
    static constexpr auto kTrayHintShownKey = "tray_hint_shown";
    static constexpr auto kTrayHintTitle = "OVU Notification Services ยังทำงานอยู่";
    static constexpr auto kTrayHintText =
        "โปรแกรมยังรับข่าวสารและการแจ้งเตือนอยู่ที่ถาดระบบ คลิกไอคอนเพื่อเปิดหน้าต่างอีกครั้ง "
        "หรือเลือก \"Exit App\" จากเมนูของไอคอนเพื่อปิดโปรแกรม";

Q_SIGNALS:
    void trayMenuItemClick(const QString &key);
    void trayIconMouseDown();
    void trayIconRightMouseDown();
    void windowClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int kIconRedrawDelayMs = 50;

    TrayService() = default;

    /// Redraws the icon once the current burst of changes is over (notices can arrive by the
    /// hundred a second; the icon shows the last total).
    void refreshIcon();
    void drawIcon();
    /// The first time this user's window went to the tray, a toast says that the client goes on
    /// there and how to end it; never again for this user.
    void hintOnceAtFirstClose();

    QPointer<QSystemTrayIcon> m_icon;
    int m_unread = 0;
    bool m_connected = true;
    bool m_alertsKept = true;
    bool m_redrawPending = false;
    QString m_drawn; // what the drawn icon shows: state and badge text
    QPointer<QMenu> m_menu;
};

/// Shows @p window (restored when minimised) in front, with the focus.
APP_EXPORT void bringWindowToFront(QQuickWindow *window);
