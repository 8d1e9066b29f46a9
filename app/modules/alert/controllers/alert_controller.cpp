#include "alert_controller.h"

#include "core/preferences.h"
#include "services/alert_store/alert_box.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAlertInbox, "ALERT INBOX")

AlertController::AlertController(QObject *parent)
    : Controller(parent) {}

void AlertController::onInit() {
    if (AlertBox *box = boxAlerts())
        connect(box, &AlertBox::changed, this, [this] {
            qCInfo(lcAlertInbox) << "To refresh alert list...";
            filterAlert();
        });
    filterAlert();
}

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
    if (AlertBox *box = boxAlerts(); box && !box->markAllAsRead())
        qCWarning(lcAlertInbox) << "Cannot mark the alerts read";
}
