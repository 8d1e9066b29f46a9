/*
 * Converts the channel invitation payload from and to JSON through the generic record functions.
 */
#include "alert_invite_join_channel_model.h"

AlertInviteJoinChannel AlertInviteJoinChannel::fromJson(const QJsonObject &json) {
    return recordFromJson<AlertInviteJoinChannel>(json);
}

JsonFields AlertInviteJoinChannel::toJson() const {
    return recordToJson(*this);
}
