#pragma once

#include "core/json_fields.h"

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
    static constexpr int fieldCount = 11;

    [[nodiscard]] static Channel fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
