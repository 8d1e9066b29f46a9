#pragma once

#include "core/controller.h"

#include "data/alert_box_hive.h"
#include <QtQml/qqmlregistration.h>

/// @brief The alert inbox: the signed-in user's records of the alert store.
class APP_EXPORT AlertController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    Q_PROPERTY(int alertCount READ alertCount NOTIFY alertsChanged)
public:
    explicit AlertController(QObject *parent = nullptr);

    /// Reads the store, and again whenever it changes.
    void onInit() override;
    /// Re-reads the alert store into the list shown.
    Q_INVOKABLE void filterAlert();
    /// Marks every unread record of the store read, of every user (the list and the side bar's
    /// new-alert dot follow the store).
    Q_INVOKABLE void markAllAsRead();
    [[nodiscard]] const QList<AlertBoxHive> &alerts() const { return m_alerts; }
    [[nodiscard]] int alertCount() const { return int(m_alerts.size()); }

Q_SIGNALS:
    void alertsChanged();

private:
    QList<AlertBoxHive> m_alerts;
};
