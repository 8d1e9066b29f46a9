#include "sender_info_model.h"

SenderInfo SenderInfo::fromJson(const QJsonObject &json) {
    const JsonReader r(json, QLatin1String(recordName));
    SenderInfo out;
    out.googleUserId = r.integer(QStringLiteral("googleUserId"));
    out.uid = r.text(QStringLiteral("uid"));
    out.email = r.any(QStringLiteral("email"));
    out.displayNameTh = r.text(QStringLiteral("displayNameTh"));
    out.displayNameEn = r.text(QStringLiteral("displayNameEn"));
    out.photoUrl = r.any(QStringLiteral("photoUrl"));
    out.phoneNumber = r.text(QStringLiteral("phoneNumber"));
    out.createdAt = r.dateTime(QStringLiteral("createdAt"));
    return out;
}

JsonFields SenderInfo::toJson() const {
    JsonFields out;
    out.insert(QStringLiteral("googleUserId"), json::toValue(googleUserId));
    out.insert(QStringLiteral("uid"), json::toValue(uid));
    out.insert(QStringLiteral("email"), email);
    out.insert(QStringLiteral("displayNameTh"), json::toValue(displayNameTh));
    out.insert(QStringLiteral("displayNameEn"), json::toValue(displayNameEn));
    out.insert(QStringLiteral("photoUrl"), photoUrl);
    out.insert(QStringLiteral("phoneNumber"), json::toValue(phoneNumber));
    out.insert(QStringLiteral("createdAt"), json::toValue(createdAt));
    return out;
}
