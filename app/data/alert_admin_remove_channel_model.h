#pragma once

#include "core/record_fields.h"

/// @brief Payload of a channel closed by its creator.
///
/// Every key is optional; lists are never null. fromJson raises RecordError naming the key when a
/// value has the wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT AlertAdminRemoveChannel {
    std::optional<qint64> channelId;
    std::optional<QString> channelName;
    std::optional<QString> channelTopic;
    std::optional<qint64> channelTypeId;
    std::optional<DateTime> createdAt;
    std::optional<qint64> subscribeCount;
    std::optional<QString> channelDesc;
    QList<qint64> receivers;
    std::optional<qint64> creater;
    std::optional<bool> isReqApprove;
    std::optional<QString> adminNameEn;
    std::optional<QString> adminNameTh;

    static constexpr const char *recordName = "AlertAdminRemoveChannel";

    static constexpr auto fields() {
        return std::make_tuple(field("channelId", &AlertAdminRemoveChannel::channelId),
                               field("channelName", &AlertAdminRemoveChannel::channelName),
                               field("channelTopic", &AlertAdminRemoveChannel::channelTopic),
                               field("channelTypeId", &AlertAdminRemoveChannel::channelTypeId),
                               field("createdAt", &AlertAdminRemoveChannel::createdAt),
                               field("subscribeCount", &AlertAdminRemoveChannel::subscribeCount),
                               field("channelDesc", &AlertAdminRemoveChannel::channelDesc),
                               field("receivers", &AlertAdminRemoveChannel::receivers),
                               field("creater", &AlertAdminRemoveChannel::creater),
                               field("isReqApprove", &AlertAdminRemoveChannel::isReqApprove),
                               field("adminNameEn", &AlertAdminRemoveChannel::adminNameEn),
                               field("adminNameTh", &AlertAdminRemoveChannel::adminNameTh));
    }

    [[nodiscard]] static AlertAdminRemoveChannel fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
