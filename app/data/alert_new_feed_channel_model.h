#pragma once

#include "core/record_fields.h"

/// @brief The channel message kept in a "NEW_FEED" alert (its author is not read).
///
/// Every key is optional; lists are never null. fromJson raises RecordError naming the key when a
/// value has the wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT AlertNewFeedChannel {
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<QString> content;
    QJsonValue imagePath = QJsonValue(QJsonValue::Null);
    std::optional<QString> contentType;
    std::optional<QString> token;
    std::optional<qint64> channelId;
    std::optional<QString> channelTopic;
    std::optional<qint64> channelTypeId;
    QJsonValue sender = QJsonValue(QJsonValue::Null);
    QJsonArray receiver;
    std::optional<bool> isDeleted;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;

    static constexpr const char *recordName = "AlertNewFeedChannel";

    static constexpr auto fields() {
        return std::make_tuple(
            field("id", &AlertNewFeedChannel::id), field("title", &AlertNewFeedChannel::title),
            field("content", &AlertNewFeedChannel::content),
            field("imagePath", &AlertNewFeedChannel::imagePath),
            field("contentType", &AlertNewFeedChannel::contentType),
            field("token", &AlertNewFeedChannel::token), field("channelId", &AlertNewFeedChannel::channelId),
            field("channelTopic", &AlertNewFeedChannel::channelTopic),
            field("channelTypeId", &AlertNewFeedChannel::channelTypeId),
            field("sender", &AlertNewFeedChannel::sender), field("receiver", &AlertNewFeedChannel::receiver),
            field("isDeleted", &AlertNewFeedChannel::isDeleted),
            field("createdAt", &AlertNewFeedChannel::createdAt),
            field("updatedAt", &AlertNewFeedChannel::updatedAt));
    }

    [[nodiscard]] static AlertNewFeedChannel fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
