#include "home_controller.h"

#include "core/preferences.h"
#include "core/registry.h"
#include "modules/alert/controllers/alert_controller.h"
#include "services/alert_store/alert_box_hive.h"
#include "services/desktop/tray_service.h"
#include "services/stomp/stomp_foreground.h"
#include "services/updater/updater_controller.h"

#include <QQuickWindow>

#include <algorithm>

HomeController::HomeController(QObject *parent)
    : Controller(parent) {}

void HomeController::onInit() {
    // Stops with this controller (the connection ends when it is destroyed).
    connect(&TrayService::global(), &TrayService::windowClose, this, &HomeController::onWindowClose);
    setIsHasNewAlert(countUnreadAlerts() > 0);
}

int HomeController::countUnreadAlerts() {
    const AlertBox *box = boxAlerts();
    if (!box)
        return 0;
    const QList<AlertBoxHive> records = box->readAll();
    return int(
        std::count_if(records.cbegin(), records.cend(), [](const AlertBoxHive &r) { return !r.isRead; }));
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
        Registry &registry = Registry::global();
        if (registry.isRegistered<AlertController>())
            registry.find<AlertController>()->markAllAsRead();
        setIsHasNewAlert(false);
    }
}

void HomeController::onPageChanged(int index) {
    if (m_navBottomSelectedIndex == index)
        return;
    m_navBottomSelectedIndex = index;
    Q_EMIT navBottomSelectedIndexChanged();
}
