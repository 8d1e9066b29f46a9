#include "message_model.h"

Message Message::fromJson(const QJsonObject &json) {
    const JsonReader r(json, QLatin1String(recordName));
    Message out;
    out.id = r.text(QStringLiteral("id"));
    out.title = r.text(QStringLiteral("title"));
    out.content = r.text(QStringLiteral("content"));
    out.imagePath = r.any(QStringLiteral("imagePath"));
    out.contentType = r.text(QStringLiteral("contentType"));
    out.token = r.text(QStringLiteral("token"));
    out.channelId = r.integer(QStringLiteral("channelId"));
    out.channelTopic = r.text(QStringLiteral("channelTopic"));
    out.channelTypeId = r.integer(QStringLiteral("channelTypeId"));
    out.sender = r.integer(QStringLiteral("sender"));
    out.receiver = r.list(QStringLiteral("receiver"));
    out.isDeleted = r.boolean(QStringLiteral("isDeleted"));
    out.createdAt = r.dateTime(QStringLiteral("createdAt"));
    out.updatedAt = r.dateTime(QStringLiteral("updatedAt"));
    if (const auto nested = r.object(QStringLiteral("senderInfo")))
        out.senderInfo = SenderInfo::fromJson(*nested);
    return out;
}

JsonFields Message::toJson() const {
    JsonFields out;
    out.insert(QStringLiteral("id"), json::toValue(id));
    out.insert(QStringLiteral("title"), json::toValue(title));
    out.insert(QStringLiteral("content"), json::toValue(content));
    out.insert(QStringLiteral("imagePath"), imagePath);
    out.insert(QStringLiteral("contentType"), json::toValue(contentType));
    out.insert(QStringLiteral("token"), json::toValue(token));
    out.insert(QStringLiteral("channelId"), json::toValue(channelId));
    out.insert(QStringLiteral("channelTopic"), json::toValue(channelTopic));
    out.insert(QStringLiteral("channelTypeId"), json::toValue(channelTypeId));
    out.insert(QStringLiteral("sender"), json::toValue(sender));
    out.insert(QStringLiteral("receiver"), receiver);
    out.insert(QStringLiteral("isDeleted"), json::toValue(isDeleted));
    out.insert(QStringLiteral("createdAt"), json::toValue(createdAt));
    out.insert(QStringLiteral("updatedAt"), json::toValue(updatedAt));
    out.insert(QStringLiteral("senderInfo"),
               senderInfo ? std::optional<JsonFields>(senderInfo->toJson()) : std::nullopt);
    return out;
}
