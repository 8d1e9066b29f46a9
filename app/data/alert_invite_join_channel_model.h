#pragma once

#include "core/record_fields.h"

/// @brief Payload of an invitation to join a channel.
///
/// Every key is optional; lists are never null. fromJson raises RecordError naming the key when a
/// value has the wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT AlertInviteJoinChannel {
    std::optional<qint64> channelId;
    std::optional<QString> channelName;
    std::optional<QString> channelTopic;
    std::optional<qint64> channelTypeId;
    std::optional<qint64> subscribeCount;
    QList<qint64> receivers;
    std::optional<qint64> inviterId;
    std::optional<QString> inviterNameTH;
    std::optional<QString> inviterNameEN;
    std::optional<bool> isSubscribed;
    std::optional<bool> isReqApprove;

    static constexpr const char *recordName = "AlertInviteJoinChannel";

    static constexpr auto fields() {
        return std::make_tuple(field("channelId", &AlertInviteJoinChannel::channelId),
                               field("channelName", &AlertInviteJoinChannel::channelName),
                               field("channelTopic", &AlertInviteJoinChannel::channelTopic),
                               field("channelTypeId", &AlertInviteJoinChannel::channelTypeId),
                               field("subscribeCount", &AlertInviteJoinChannel::subscribeCount),
                               field("receivers", &AlertInviteJoinChannel::receivers),
                               field("inviterId", &AlertInviteJoinChannel::inviterId),
                               field("inviterNameTH", &AlertInviteJoinChannel::inviterNameTH),
                               field("inviterNameEN", &AlertInviteJoinChannel::inviterNameEN),
                               field("isSubscribed", &AlertInviteJoinChannel::isSubscribed),
                               field("isReqApprove", &AlertInviteJoinChannel::isReqApprove));
    }

    [[nodiscard]] static AlertInviteJoinChannel fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
