/*
 * Converts the join-request payload from and to JSON through the generic record functions.
 */
#include "alert_request_join_channel_model.h"

AlertRequestJoinChannel AlertRequestJoinChannel::fromJson(const QJsonObject &json) {
    return recordFromJson<AlertRequestJoinChannel>(json);
}

JsonFields AlertRequestJoinChannel::toJson() const {
    return recordToJson(*this);
}
