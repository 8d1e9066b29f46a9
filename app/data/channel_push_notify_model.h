#pragma once

#include "core/record_fields.h"

/// @brief A channel the signed-in user may post notices to.
///
/// Every field is optional. fromJson raises RecordError naming the key when a present value has the
/// wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT ChannelPushNotify {
    std::optional<qint64> subscribeId;
    std::optional<qint64> channelId;
    std::optional<qint64> channelTypeId;
    std::optional<QString> channelName;
    std::optional<QString> channelTopic;

    static constexpr const char *recordName = "ChannelPushNotify";

    static constexpr auto fields() {
        return std::make_tuple(field("subscribeId", &ChannelPushNotify::subscribeId),
                               field("channelId", &ChannelPushNotify::channelId),
                               field("channelTypeId", &ChannelPushNotify::channelTypeId),
                               field("channelName", &ChannelPushNotify::channelName),
                               field("channelTopic", &ChannelPushNotify::channelTopic));
    }

    [[nodiscard]] static ChannelPushNotify fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
    /// The channel's id as the key of a list of channels (none without an id).
    [[nodiscard]] static std::optional<QString> listKey(const ChannelPushNotify &channel) {
        return channel.channelId ? std::optional<QString>(QString::number(*channel.channelId)) : std::nullopt;
    }
};
