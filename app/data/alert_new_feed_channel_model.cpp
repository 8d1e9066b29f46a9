#include "alert_new_feed_channel_model.h"

AlertNewFeedChannel AlertNewFeedChannel::fromJson(const QJsonObject &json) {
    const JsonReader r(json, QLatin1String(recordName));
    AlertNewFeedChannel out;
    out.id = r.text(QStringLiteral("id"));
    out.title = r.text(QStringLiteral("title"));
    out.content = r.text(QStringLiteral("content"));
    out.imagePath = r.any(QStringLiteral("imagePath"));
    out.contentType = r.text(QStringLiteral("contentType"));
    out.token = r.text(QStringLiteral("token"));
    out.channelId = r.integer(QStringLiteral("channelId"));
    out.channelTopic = r.text(QStringLiteral("channelTopic"));
    out.channelTypeId = r.integer(QStringLiteral("channelTypeId"));
    out.sender = r.any(QStringLiteral("sender"));
    out.receiver = r.list(QStringLiteral("receiver"));
    out.isDeleted = r.boolean(QStringLiteral("isDeleted"));
    out.createdAt = r.dateTime(QStringLiteral("createdAt"));
    out.updatedAt = r.dateTime(QStringLiteral("updatedAt"));
    return out;
}

JsonFields AlertNewFeedChannel::toJson() const {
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
    out.insert(QStringLiteral("sender"), sender);
    out.insert(QStringLiteral("receiver"), receiver);
    out.insert(QStringLiteral("isDeleted"), json::toValue(isDeleted));
    out.insert(QStringLiteral("createdAt"), json::toValue(createdAt));
    out.insert(QStringLiteral("updatedAt"), json::toValue(updatedAt));
    return out;
}
