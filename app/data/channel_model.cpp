#include "channel_model.h"

Channel Channel::fromJson(const QJsonObject &json) {
    const JsonReader r(json, QLatin1String(recordName));
    Channel out;
    out.channelId = r.integer(QStringLiteral("channelId"));
    out.channelName = r.text(QStringLiteral("channelName"));
    out.channelTopic = r.text(QStringLiteral("channelTopic"));
    out.channelTypeId = r.integer(QStringLiteral("channelTypeId"));
    out.channelTypeName = r.text(QStringLiteral("channelTypeName"));
    out.createdAt = r.dateTime(QStringLiteral("createdAt"));
    out.subscribeCount = r.integer(QStringLiteral("subscribeCount"));
    out.channelDesc = r.text(QStringLiteral("channelDesc"));
    out.isSubscribed = r.boolean(QStringLiteral("isSubscribed"));
    out.isReqApprove = r.boolean(QStringLiteral("isReqApprove"));
    out.isWaitApprove = r.boolean(QStringLiteral("isWaitApprove"));
    return out;
}

JsonFields Channel::toJson() const {
    JsonFields out;
    out.insert(QStringLiteral("channelId"), json::toValue(channelId));
    out.insert(QStringLiteral("channelName"), json::toValue(channelName));
    out.insert(QStringLiteral("channelTopic"), json::toValue(channelTopic));
    out.insert(QStringLiteral("channelTypeId"), json::toValue(channelTypeId));
    out.insert(QStringLiteral("channelTypeName"), json::toValue(channelTypeName));
    out.insert(QStringLiteral("createdAt"), json::toValue(createdAt));
    out.insert(QStringLiteral("subscribeCount"), json::toValue(subscribeCount));
    out.insert(QStringLiteral("channelDesc"), json::toValue(channelDesc));
    out.insert(QStringLiteral("isSubscribed"), json::toValue(isSubscribed));
    out.insert(QStringLiteral("isReqApprove"), json::toValue(isReqApprove));
    out.insert(QStringLiteral("isWaitApprove"), json::toValue(isWaitApprove));
    return out;
}
