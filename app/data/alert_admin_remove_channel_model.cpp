#include "alert_admin_remove_channel_model.h"

AlertAdminRemoveChannel AlertAdminRemoveChannel::fromJson(const QJsonObject &json) {
    const JsonReader r(json, QLatin1String(recordName));
    AlertAdminRemoveChannel out;
    out.channelId = r.integer(QStringLiteral("channelId"));
    out.channelName = r.text(QStringLiteral("channelName"));
    out.channelTopic = r.text(QStringLiteral("channelTopic"));
    out.channelTypeId = r.integer(QStringLiteral("channelTypeId"));
    out.createdAt = r.dateTime(QStringLiteral("createdAt"));
    out.subscribeCount = r.integer(QStringLiteral("subscribeCount"));
    out.channelDesc = r.text(QStringLiteral("channelDesc"));
    out.receivers = r.integerList(QStringLiteral("receivers"));
    out.creater = r.integer(QStringLiteral("creater"));
    out.isReqApprove = r.boolean(QStringLiteral("isReqApprove"));
    out.adminNameEn = r.text(QStringLiteral("adminNameEn"));
    out.adminNameTh = r.text(QStringLiteral("adminNameTh"));
    return out;
}

JsonFields AlertAdminRemoveChannel::toJson() const {
    JsonFields out;
    out.insert(QStringLiteral("channelId"), json::toValue(channelId));
    out.insert(QStringLiteral("channelName"), json::toValue(channelName));
    out.insert(QStringLiteral("channelTopic"), json::toValue(channelTopic));
    out.insert(QStringLiteral("channelTypeId"), json::toValue(channelTypeId));
    out.insert(QStringLiteral("createdAt"), json::toValue(createdAt));
    out.insert(QStringLiteral("subscribeCount"), json::toValue(subscribeCount));
    out.insert(QStringLiteral("channelDesc"), json::toValue(channelDesc));
    out.insert(QStringLiteral("receivers"), json::toValue(receivers));
    out.insert(QStringLiteral("creater"), json::toValue(creater));
    out.insert(QStringLiteral("isReqApprove"), json::toValue(isReqApprove));
    out.insert(QStringLiteral("adminNameEn"), json::toValue(adminNameEn));
    out.insert(QStringLiteral("adminNameTh"), json::toValue(adminNameTh));
    return out;
}
