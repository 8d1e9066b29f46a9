#pragma once

#include "core/record_fields.h"

/// @brief A user account: the signed-in user, a channel member, a user to invite.
///
/// Every scalar field is optional; list fields are never null. fromJson raises RecordError naming the
/// key when a present value has the wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT GoogleUser {
    std::optional<qint64> googleUserId;
    std::optional<QString> uid;
    QJsonValue email = QJsonValue(QJsonValue::Null);
    std::optional<QString> displayNameTh;
    std::optional<QString> displayNameEn;
    QJsonValue photoUrl = QJsonValue(QJsonValue::Null);
    std::optional<QString> phoneNumber;
    std::optional<DateTime> createdAt;
    QStringList channelTopics;
    QStringList hospitalCodes;
    std::optional<QString> jwt;

    static constexpr const char *recordName = "GoogleUser";

    static constexpr auto fields() {
        return std::make_tuple(
            field("googleUserId", &GoogleUser::googleUserId), field("uid", &GoogleUser::uid),
            field("email", &GoogleUser::email), field("displayNameTh", &GoogleUser::displayNameTh),
            field("displayNameEn", &GoogleUser::displayNameEn), field("photoUrl", &GoogleUser::photoUrl),
            field("phoneNumber", &GoogleUser::phoneNumber), field("createdAt", &GoogleUser::createdAt),
            field("channelTopics", &GoogleUser::channelTopics),
            field("hospitalCodes", &GoogleUser::hospitalCodes), field("jwt", &GoogleUser::jwt));
    }

    [[nodiscard]] static GoogleUser fromJson(const QJsonObject &json);
    /// The user's id as the key of a list of users (none without an id).
    [[nodiscard]] static std::optional<QString> listKey(const GoogleUser &user) {
        return user.googleUserId ? std::optional<QString>(QString::number(*user.googleUserId)) : std::nullopt;
    }
    [[nodiscard]] JsonFields toJson() const;
};
