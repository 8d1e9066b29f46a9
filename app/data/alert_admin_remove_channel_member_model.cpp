/*
 * Converts the member-removal payload from and to JSON by delegating to the generic record
 * functions.
 */
#include "alert_admin_remove_channel_member_model.h"

AlertAdminRemoveChannelMember AlertAdminRemoveChannelMember::fromJson(const QJsonObject &json) {
    return recordFromJson<AlertAdminRemoveChannelMember>(json);
}

JsonFields AlertAdminRemoveChannelMember::toJson() const {
    return recordToJson(*this);
}
