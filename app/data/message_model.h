#pragma once

#include "core/record_fields.h"
#include "sender_info_model.h"

/// @brief One notice posted to a channel.
///
/// Every scalar field is optional; list fields are never null. fromJson raises RecordError naming the
/// key when a present value has the wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT Message {
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<QString> content;
    QJsonValue imagePath = QJsonValue(QJsonValue::Null);
    std::optional<QString> contentType;
    std::optional<QString> token;
    std::optional<qint64> channelId;
    std::optional<QString> channelTopic;
    std::optional<qint64> channelTypeId;
    std::optional<qint64> sender;
    QJsonArray receiver;
    std::optional<bool> isDeleted;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;
    std::optional<SenderInfo> senderInfo;

    static constexpr const char *recordName = "Message";

    static constexpr auto fields() {
        return std::make_tuple(
            field("id", &Message::id), field("title", &Message::title), field("content", &Message::content),
            field("imagePath", &Message::imagePath), field("contentType", &Message::contentType),
            field("token", &Message::token), field("channelId", &Message::channelId),
            field("channelTopic", &Message::channelTopic), field("channelTypeId", &Message::channelTypeId),
            field("sender", &Message::sender), field("receiver", &Message::receiver),
            field("isDeleted", &Message::isDeleted), field("createdAt", &Message::createdAt),
            field("updatedAt", &Message::updatedAt), field("senderInfo", &Message::senderInfo));
    }

    [[nodiscard]] static Message fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
