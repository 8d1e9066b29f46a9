#include "subscribe_model.h"

Subscribe Subscribe::fromJson(const QJsonObject &json) {
    const JsonReader r(json, QLatin1String(recordName));
    Subscribe out;
    out.subscribeId = r.integer(QStringLiteral("subscribeId"));
    out.googleUserId = r.integer(QStringLiteral("googleUserId"));
    out.creater = r.integer(QStringLiteral("creater"));
    out.channelId = r.integer(QStringLiteral("channelId"));
    out.channelName = r.text(QStringLiteral("channelName"));
    out.channelTopic = r.text(QStringLiteral("channelTopic"));
    out.channelTypeId = r.integer(QStringLiteral("channelTypeId"));
    out.unreadMessageId = r.text(QStringLiteral("unreadMessageId"));
    out.lastMessageId = r.text(QStringLiteral("lastMessageId"));
    out.lastMessageContent = r.text(QStringLiteral("lastMessageContent"));
    out.lastReadMessageId = r.text(QStringLiteral("lastReadMessageId"));
    out.unreadCount = r.integer(QStringLiteral("unreadCount"));
    out.subscribeCount = r.integer(QStringLiteral("subscribeCount"));
    out.createdAt = r.dateTime(QStringLiteral("createdAt"));
    out.updatedAt = r.dateTime(QStringLiteral("updatedAt"));
    out.hospcodes = r.textList(QStringLiteral("hospcodes"));
    out.hospnames = r.textList(QStringLiteral("hospnames"));
    return out;
}

JsonFields Subscribe::toJson() const {
    JsonFields out;
    out.insert(QStringLiteral("subscribeId"), json::toValue(subscribeId));
    out.insert(QStringLiteral("googleUserId"), json::toValue(googleUserId));
    out.insert(QStringLiteral("creater"), json::toValue(creater));
    out.insert(QStringLiteral("channelId"), json::toValue(channelId));
    out.insert(QStringLiteral("channelName"), json::toValue(channelName));
    out.insert(QStringLiteral("channelTopic"), json::toValue(channelTopic));
    out.insert(QStringLiteral("channelTypeId"), json::toValue(channelTypeId));
    out.insert(QStringLiteral("unreadMessageId"), json::toValue(unreadMessageId));
    out.insert(QStringLiteral("lastMessageId"), json::toValue(lastMessageId));
    out.insert(QStringLiteral("lastMessageContent"), json::toValue(lastMessageContent));
    out.insert(QStringLiteral("lastReadMessageId"), json::toValue(lastReadMessageId));
    out.insert(QStringLiteral("unreadCount"), json::toValue(unreadCount));
    out.insert(QStringLiteral("subscribeCount"), json::toValue(subscribeCount));
    out.insert(QStringLiteral("createdAt"), json::toValue(createdAt));
    out.insert(QStringLiteral("updatedAt"), json::toValue(updatedAt));
    out.insert(QStringLiteral("hospcodes"), json::toValue(hospcodes));
    out.insert(QStringLiteral("hospnames"), json::toValue(hospnames));
    return out;
}
