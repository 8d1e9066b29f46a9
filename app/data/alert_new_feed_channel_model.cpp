/*
 * Converts a new-feed alert's message from and to JSON through the generic record functions.
 */
#include "alert_new_feed_channel_model.h"

AlertNewFeedChannel AlertNewFeedChannel::fromJson(const QJsonObject &json) {
    return recordFromJson<AlertNewFeedChannel>(json);
}

JsonFields AlertNewFeedChannel::toJson() const {
    return recordToJson(*this);
}
