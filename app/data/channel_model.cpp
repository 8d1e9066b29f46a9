/*
 * Converts a channel from and to JSON through the generic record functions.
 */
#include "channel_model.h"

Channel Channel::fromJson(const QJsonObject &json) {
    return recordFromJson<Channel>(json);
}

JsonFields Channel::toJson() const {
    return recordToJson(*this);
}
