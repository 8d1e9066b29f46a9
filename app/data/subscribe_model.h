#pragma once

#include "core/json_fields.h"

/// @brief One followed channel of the signed-in user, with its unread state.
///
/// Every scalar field is optional; list fields are never null. fromJson raises RecordError naming the
/// key when a present value has the wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT Subscribe {
    std::optional<qint64> subscribeId;
    std::optional<qint64> googleUserId;
    std::optional<qint64> creater;
    std::optional<qint64> channelId;
    std::optional<QString> channelName;
    std::optional<QString> channelTopic;
    std::optional<qint64> channelTypeId;
    std::optional<QString> unreadMessageId;
    std::optional<QString> lastMessageId;
    std::optional<QString> lastMessageContent;
    std::optional<QString> lastReadMessageId;
    std::optional<qint64> unreadCount;
    std::optional<qint64> subscribeCount;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;
    QStringList hospcodes;
    QStringList hospnames;

    static constexpr const char *recordName = "Subscribe";
    static constexpr int fieldCount = 17;

    [[nodiscard]] static Subscribe fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
