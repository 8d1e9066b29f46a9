/*
 * Converts a postable channel from and to JSON through the generic record functions.
 */
#include "channel_push_notify_model.h"

ChannelPushNotify ChannelPushNotify::fromJson(const QJsonObject &json) {
    return recordFromJson<ChannelPushNotify>(json);
}

JsonFields ChannelPushNotify::toJson() const {
    return recordToJson(*this);
}
