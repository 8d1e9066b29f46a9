#include "alert_controller.h"

#include "core/preferences.h"
#include "core/registry.h"
#include "modules/home/controllers/home_controller.h"
#include "services/alert_store/alert_box_hive.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAlertInbox, "AlertController")

AlertController::AlertController(QObject *parent)
    : Controller(parent) {}

void AlertController::filterAlert() {
    m_alerts.clear();
    const Preferences *preferences = Preferences::global();
    const std::optional<qint64> userId =
        preferences ? preferences->getInt(QLatin1String(Preferences::kUserId)) : std::nullopt;
    if (AlertBox *box = boxAlerts()) {
        for (const AlertBoxHive &record : box->readAll()) {
            if (userId && record.userId == userId)
                m_alerts.append(record);
        }
    }
    Q_EMIT alertsChanged();
}

void AlertController::markAllAsRead() {
    qCInfo(lcAlertInbox) << "Marking all read...";
    if (AlertBox *box = boxAlerts()) {
        for (AlertBoxHive record : box->readAll()) {
            if (record.isRead)
                continue;
            record.isRead = true;
            if (!box->put(record.id, record))
                qCWarning(lcAlertInbox).noquote() << "Cannot mark the alert" << record.id << "read";
        }
    }
    filterAlert();
    Registry &registry = Registry::global();
    if (registry.isRegistered<HomeController>())
        registry.find<HomeController>()->setIsHasNewAlert(false);
}
