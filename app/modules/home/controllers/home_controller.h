#pragma once

#include "core/controller.h"

#include <QtQml/qqmlregistration.h>

#include <QElapsedTimer>

/// @brief The home shell's controller: lives with the "/home" route.
class APP_EXPORT HomeController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    Q_PROPERTY(bool isHasNewAlert READ isHasNewAlert NOTIFY isHasNewAlertChanged)
    Q_PROPERTY(int navBottomSelectedIndex READ navBottomSelectedIndex NOTIFY navBottomSelectedIndexChanged)
    /// The platform's refresh keys (F5; Ctrl+R too where the desktop uses it).
    Q_PROPERTY(QVariantList refreshKeys READ refreshKeys CONSTANT FINAL)
public:
    explicit HomeController(QObject *parent = nullptr);

    /// The alert entry's dot: the alert store holds a record not read yet (leaving the alert page
    /// marks them all read). It follows the store: whoever writes an alert lights it.
    [[nodiscard]] bool isHasNewAlert() const { return m_isHasNewAlert; }

    /// The side bar's pages, top to bottom.
    enum Page { HomePage = 0, NewsPage = 1, AlertPage = 2, SettingPage = 3 };
    Q_ENUM(Page)

    /// The side bar's selected entry.
    [[nodiscard]] int navBottomSelectedIndex() const { return m_navBottomSelectedIndex; }
    /// Selects a page (0 to 3). Leaving the alert page after it was opened marks every alert read
    /// and clears the dot; tapping the alert page again marks nothing.
    Q_INVOKABLE void navigationBottomTapped(int index);
    /// The page area reports the page it shows.
    Q_INVOKABLE void onPageChanged(int index);
    /// The refresh key: the lists of the page on screen reload from the backend (the followed
    /// channels and the open feed, or the directory); the alert page and the settings hold nothing
    /// that the backend changes.
    Q_INVOKABLE void refreshPage();
    [[nodiscard]] static QVariantList refreshKeys();
    /// A window hidden for longer than this shows lists that may be stale: showing it reloads them.
    static constexpr int kStaleAfterMs = 3 * 60 * 1000;
    void setStaleAfterMs(int ms) { m_staleAfterMs = ms; }

    /// The number of unread records in the alert store, of every user.
    [[nodiscard]] static int countUnreadAlerts();

    /// Listens to the window's close requests and to the alert store while the home shell exists.
    void onInit() override;
    /// Activates the broker client with the stored topics, then starts an update check.
    void onReady() override;
    /// The window's close button hides it; the client keeps running in the tray.
    void onWindowClose();
    /// Deactivates the broker client (sign-out closes the home route).
    void onClose() override;

Q_SIGNALS:
    void isHasNewAlertChanged();
    void navBottomSelectedIndexChanged();

private:
    /// Tells the user (tray tooltip, snackbar) that new alerts are (not) kept on this computer.
    void onAlertsKept(bool kept);
    void setIsHasNewAlert(bool value);

    bool m_isHasNewAlert = false;
    int m_navBottomSelectedIndex = 0;
    bool m_alertPageOpened = false;
    int m_staleAfterMs = kStaleAfterMs;
    QElapsedTimer m_hidden; // since the window was hidden; invalid while it shows
    QMetaObject::Connection m_windowWatch;
    /// Reloads the followed lists, the open feed and a loaded directory.
    void reloadLists();
};
