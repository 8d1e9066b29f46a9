#pragma once

#include "core/record_fields.h"

/// @brief The author of a Message.
///
/// Every scalar field is optional; list fields are never null. fromJson raises RecordError naming the
/// key when a present value has the wrong JSON type; toJson writes every key, in this order.
struct APP_EXPORT SenderInfo {
    std::optional<qint64> googleUserId;
    std::optional<QString> uid;
    QJsonValue email = QJsonValue(QJsonValue::Null);
    std::optional<QString> displayNameTh;
    std::optional<QString> displayNameEn;
    QJsonValue photoUrl = QJsonValue(QJsonValue::Null);
    std::optional<QString> phoneNumber;
    std::optional<DateTime> createdAt;

    static constexpr const char *recordName = "SenderInfo";

    static constexpr auto fields() {
        return std::make_tuple(
            field("googleUserId", &SenderInfo::googleUserId), field("uid", &SenderInfo::uid),
            field("email", &SenderInfo::email), field("displayNameTh", &SenderInfo::displayNameTh),
            field("displayNameEn", &SenderInfo::displayNameEn), field("photoUrl", &SenderInfo::photoUrl),
            field("phoneNumber", &SenderInfo::phoneNumber), field("createdAt", &SenderInfo::createdAt));
    }

    [[nodiscard]] static SenderInfo fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};
