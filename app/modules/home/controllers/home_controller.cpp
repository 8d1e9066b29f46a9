#include "home_controller.h"

#include "core/preferences.h"
#include "core/registry.h"
#include "services/alert_store/alert_box.h"
#include "services/desktop/tray_service.h"
#include "services/stomp/stomp_foreground.h"
#include "services/updater/updater_controller.h"

#include <QQuickWindow>

HomeController::HomeController(QObject *parent)
    : Controller(parent) {}

void HomeController::onInit() {
    // Stops with this controller (the connection ends when it is destroyed).
    connect(&TrayService::global(), &TrayService::windowClose, this, &HomeController::onWindowClose);
    if (AlertBox *box = boxAlerts())
        connect(box, &AlertBox::unreadCountChanged, this, [this](int count) { setIsHasNewAlert(count > 0); });
    setIsHasNewAlert(countUnreadAlerts() > 0);
}

int HomeController::countUnreadAlerts() {
    const AlertBox *box = boxAlerts();
    return box ? box->unreadCount() : 0;
}

void HomeController::onWindowClose() {
    if (QQuickWindow *window = Registry::global().frameWindow())
        window->hide();
}

void HomeController::onReady() {
    if (Preferences *preferences = Preferences::global())
        stompWebSocketActivateForeground(
            preferences->getStringList(QLatin1String(Preferences::kTopics)).value_or(QStringList()));
    if (Registry::global().isRegistered<UpdaterController>())
        Registry::global().find<UpdaterController>()->startAutoUpdateCheck();
}

void HomeController::onClose() {
    disconnect(&TrayService::global(), nullptr, this, nullptr);
    stompWebSocketDeactivateForeground();
}

void HomeController::setIsHasNewAlert(bool value) {
    if (m_isHasNewAlert == value)
        return;
    m_isHasNewAlert = value;
    Q_EMIT isHasNewAlertChanged();
}

void HomeController::navigationBottomTapped(int index) {
    if (index < HomePage || index > SettingPage)
        return;
    onPageChanged(index);
    if (index == AlertPage) {
        m_alertPageOpened = true;
    } else if (m_alertPageOpened) {
        m_alertPageOpened = false;
        // The store tells the dot and the inbox.
        if (AlertBox *box = boxAlerts())
            box->markAllAsRead();
    }
}

void HomeController::onPageChanged(int index) {
    if (m_navBottomSelectedIndex == index)
        return;
    m_navBottomSelectedIndex = index;
    Q_EMIT navBottomSelectedIndexChanged();
}
