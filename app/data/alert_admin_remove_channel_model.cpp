/*
 * Converts the closed-channel payload from and to JSON through the generic record functions.
 */
#include "alert_admin_remove_channel_model.h"

AlertAdminRemoveChannel AlertAdminRemoveChannel::fromJson(const QJsonObject &json) {
    return recordFromJson<AlertAdminRemoveChannel>(json);
}

JsonFields AlertAdminRemoveChannel::toJson() const {
    return recordToJson(*this);
}
