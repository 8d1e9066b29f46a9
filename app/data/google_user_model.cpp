#include "google_user_model.h"

GoogleUser GoogleUser::fromJson(const QJsonObject &json) {
    const JsonReader r(json, QLatin1String(recordName));
    GoogleUser out;
    out.googleUserId = r.integer(QStringLiteral("googleUserId"));
    out.uid = r.text(QStringLiteral("uid"));
    out.email = r.any(QStringLiteral("email"));
    out.displayNameTh = r.text(QStringLiteral("displayNameTh"));
    out.displayNameEn = r.text(QStringLiteral("displayNameEn"));
    out.photoUrl = r.any(QStringLiteral("photoUrl"));
    out.phoneNumber = r.text(QStringLiteral("phoneNumber"));
    out.createdAt = r.dateTime(QStringLiteral("createdAt"));
    out.channelTopics = r.textList(QStringLiteral("channelTopics"));
    out.hospitalCodes = r.textList(QStringLiteral("hospitalCodes"));
    out.jwt = r.text(QStringLiteral("jwt"));
    return out;
}

JsonFields GoogleUser::toJson() const {
    JsonFields out;
    out.insert(QStringLiteral("googleUserId"), json::toValue(googleUserId));
    out.insert(QStringLiteral("uid"), json::toValue(uid));
    out.insert(QStringLiteral("email"), email);
    out.insert(QStringLiteral("displayNameTh"), json::toValue(displayNameTh));
    out.insert(QStringLiteral("displayNameEn"), json::toValue(displayNameEn));
    out.insert(QStringLiteral("photoUrl"), photoUrl);
    out.insert(QStringLiteral("phoneNumber"), json::toValue(phoneNumber));
    out.insert(QStringLiteral("createdAt"), json::toValue(createdAt));
    out.insert(QStringLiteral("channelTopics"), json::toValue(channelTopics));
    out.insert(QStringLiteral("hospitalCodes"), json::toValue(hospitalCodes));
    out.insert(QStringLiteral("jwt"), json::toValue(jwt));
    return out;
}
