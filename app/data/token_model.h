#pragma once

#include "core/record_fields.h"

/// @brief A channel's group token, as the group-token call answers it.
///
/// Every scalar field is optional; the channel list is never null. The dates are "createAt" and
/// "updateAt" (without a "d") on the wire. fromJson raises RecordError naming the key when a present
/// value has the wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT Token {
    std::optional<QString> id;
    std::optional<QString> token;
    std::optional<qint64> senderUserId;
    QList<qint64> channelId;
    std::optional<DateTime> createAt;
    std::optional<DateTime> updateAt;
    std::optional<bool> isGroupToken;

    static constexpr const char *recordName = "Token";

    static constexpr auto fields() {
        return std::make_tuple(field("id", &Token::id), field("token", &Token::token),
                               field("senderUserId", &Token::senderUserId),
                               field("channelId", &Token::channelId), field("createAt", &Token::createAt),
                               field("updateAt", &Token::updateAt),
                               field("isGroupToken", &Token::isGroupToken));
    }

    [[nodiscard]] static Token fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
