#pragma once

#include "core/record_fields.h"

/// @brief Payload of a join request and of its approval or refusal.
///
/// Every key is optional; lists are never null. fromJson raises RecordError naming the key when a
/// value has the wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT AlertRequestJoinChannel {
    std::optional<qint64> subscribeId;
    std::optional<qint64> channelId;
    std::optional<qint64> userId;
    std::optional<DateTime> createdAt;
    std::optional<bool> isWaitApprove;
    std::optional<qint64> createrId;
    std::optional<QString> requesterNameTh;
    std::optional<QString> requesterNameEn;
    std::optional<QString> channelName;
    std::optional<QString> channelTopic;
    std::optional<qint64> channelTypeId;

    static constexpr const char *recordName = "AlertRequestJoinChannel";

    static constexpr auto fields() {
        return std::make_tuple(field("subscribeId", &AlertRequestJoinChannel::subscribeId),
                               field("channelId", &AlertRequestJoinChannel::channelId),
                               field("userId", &AlertRequestJoinChannel::userId),
                               field("createdAt", &AlertRequestJoinChannel::createdAt),
                               field("isWaitApprove", &AlertRequestJoinChannel::isWaitApprove),
                               field("createrId", &AlertRequestJoinChannel::createrId),
                               field("requesterNameTh", &AlertRequestJoinChannel::requesterNameTh),
                               field("requesterNameEn", &AlertRequestJoinChannel::requesterNameEn),
                               field("channelName", &AlertRequestJoinChannel::channelName),
                               field("channelTopic", &AlertRequestJoinChannel::channelTopic),
                               field("channelTypeId", &AlertRequestJoinChannel::channelTypeId));
    }

    [[nodiscard]] static AlertRequestJoinChannel fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
