#include "alert_controller.h"

#include "core/preferences.h"
#include "services/alert_store/alert_box_hive.h"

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
