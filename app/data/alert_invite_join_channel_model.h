#pragma once

#include "core/json_fields.h"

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

    [[nodiscard]] static AlertInviteJoinChannel fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
