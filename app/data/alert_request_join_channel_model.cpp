#include "alert_request_join_channel_model.h"

AlertRequestJoinChannel AlertRequestJoinChannel::fromJson(const QJsonObject &json) {
    const JsonReader r(json, QLatin1String(recordName));
    AlertRequestJoinChannel out;
    out.subscribeId = r.integer(QStringLiteral("subscribeId"));
    out.channelId = r.integer(QStringLiteral("channelId"));
    out.userId = r.integer(QStringLiteral("userId"));
    out.createdAt = r.dateTime(QStringLiteral("createdAt"));
    out.isWaitApprove = r.boolean(QStringLiteral("isWaitApprove"));
    out.createrId = r.integer(QStringLiteral("createrId"));
    out.requesterNameTh = r.text(QStringLiteral("requesterNameTh"));
    out.requesterNameEn = r.text(QStringLiteral("requesterNameEn"));
    out.channelName = r.text(QStringLiteral("channelName"));
    out.channelTopic = r.text(QStringLiteral("channelTopic"));
    out.channelTypeId = r.integer(QStringLiteral("channelTypeId"));
    return out;
}

JsonFields AlertRequestJoinChannel::toJson() const {
    JsonFields out;
    out.insert(QStringLiteral("subscribeId"), json::toValue(subscribeId));
    out.insert(QStringLiteral("channelId"), json::toValue(channelId));
    out.insert(QStringLiteral("userId"), json::toValue(userId));
    out.insert(QStringLiteral("createdAt"), json::toValue(createdAt));
    out.insert(QStringLiteral("isWaitApprove"), json::toValue(isWaitApprove));
    out.insert(QStringLiteral("createrId"), json::toValue(createrId));
    out.insert(QStringLiteral("requesterNameTh"), json::toValue(requesterNameTh));
    out.insert(QStringLiteral("requesterNameEn"), json::toValue(requesterNameEn));
    out.insert(QStringLiteral("channelName"), json::toValue(channelName));
    out.insert(QStringLiteral("channelTopic"), json::toValue(channelTopic));
    out.insert(QStringLiteral("channelTypeId"), json::toValue(channelTypeId));
    return out;
}
