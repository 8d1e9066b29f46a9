#pragma once

#include "core/record_fields.h"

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

    static constexpr auto fields() {
        return std::make_tuple(
            field("subscribeId", &Subscribe::subscribeId), field("googleUserId", &Subscribe::googleUserId),
            field("creater", &Subscribe::creater), field("channelId", &Subscribe::channelId),
            field("channelName", &Subscribe::channelName), field("channelTopic", &Subscribe::channelTopic),
            field("channelTypeId", &Subscribe::channelTypeId),
            field("unreadMessageId", &Subscribe::unreadMessageId),
            field("lastMessageId", &Subscribe::lastMessageId),
            field("lastMessageContent", &Subscribe::lastMessageContent),
            field("lastReadMessageId", &Subscribe::lastReadMessageId),
            field("unreadCount", &Subscribe::unreadCount),
            field("subscribeCount", &Subscribe::subscribeCount), field("createdAt", &Subscribe::createdAt),
            field("updatedAt", &Subscribe::updatedAt), field("hospcodes", &Subscribe::hospcodes),
            field("hospnames", &Subscribe::hospnames));
    }

    [[nodiscard]] static Subscribe fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
