#pragma once

#include "core/record_fields.h"

/// @brief A channel as the directory and channel creation see it.
///
/// Every scalar field is optional; list fields are never null. fromJson raises RecordError naming the
/// key when a present value has the wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT Channel {
    std::optional<qint64> channelId;
    std::optional<QString> channelName;
    std::optional<QString> channelTopic;
    std::optional<qint64> channelTypeId;
    std::optional<QString> channelTypeName;
    std::optional<DateTime> createdAt;
    std::optional<qint64> subscribeCount;
    std::optional<QString> channelDesc;
    std::optional<bool> isSubscribed;
    std::optional<bool> isReqApprove;
    std::optional<bool> isWaitApprove;

    static constexpr const char *recordName = "Channel";

    static constexpr auto fields() {
        return std::make_tuple(
            field("channelId", &Channel::channelId), field("channelName", &Channel::channelName),
            field("channelTopic", &Channel::channelTopic), field("channelTypeId", &Channel::channelTypeId),
            field("channelTypeName", &Channel::channelTypeName), field("createdAt", &Channel::createdAt),
            field("subscribeCount", &Channel::subscribeCount), field("channelDesc", &Channel::channelDesc),
            field("isSubscribed", &Channel::isSubscribed), field("isReqApprove", &Channel::isReqApprove),
            field("isWaitApprove", &Channel::isWaitApprove));
    }

    [[nodiscard]] static Channel fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
