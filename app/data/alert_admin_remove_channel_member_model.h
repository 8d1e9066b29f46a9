#pragma once

#include "core/record_fields.h"

/// @brief Payload of a member's removal from a channel by its creator.
///
/// Every key is optional; lists are never null. fromJson raises RecordError naming the key when a
/// value has the wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT AlertAdminRemoveChannelMember {
    std::optional<qint64> channelId;
    std::optional<qint64> userId;
    std::optional<DateTime> createdAt;
    std::optional<bool> isWaitApprove;
    std::optional<qint64> createrId;
    std::optional<QString> adminNameTh;
    std::optional<QString> adminNameEn;
    std::optional<QString> channelName;
    std::optional<QString> channelTopic;
    std::optional<qint64> channelTypeId;

    static constexpr const char *recordName = "AlertAdminRemoveChannelMember";

    static constexpr auto fields() {
        return std::make_tuple(field("channelId", &AlertAdminRemoveChannelMember::channelId),
                               field("userId", &AlertAdminRemoveChannelMember::userId),
                               field("createdAt", &AlertAdminRemoveChannelMember::createdAt),
                               field("isWaitApprove", &AlertAdminRemoveChannelMember::isWaitApprove),
                               field("createrId", &AlertAdminRemoveChannelMember::createrId),
                               field("adminNameTh", &AlertAdminRemoveChannelMember::adminNameTh),
                               field("adminNameEn", &AlertAdminRemoveChannelMember::adminNameEn),
                               field("channelName", &AlertAdminRemoveChannelMember::channelName),
                               field("channelTopic", &AlertAdminRemoveChannelMember::channelTopic),
                               field("channelTypeId", &AlertAdminRemoveChannelMember::channelTypeId));
    }

    [[nodiscard]] static AlertAdminRemoveChannelMember fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
