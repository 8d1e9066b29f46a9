#include "alert_admin_remove_channel_member_model.h"

AlertAdminRemoveChannelMember AlertAdminRemoveChannelMember::fromJson(const QJsonObject &json) {
    const JsonReader r(json, QLatin1String(recordName));
    AlertAdminRemoveChannelMember out;
    out.channelId = r.integer(QStringLiteral("channelId"));
    out.userId = r.integer(QStringLiteral("userId"));
    out.createdAt = r.dateTime(QStringLiteral("createdAt"));
    out.isWaitApprove = r.boolean(QStringLiteral("isWaitApprove"));
    out.createrId = r.integer(QStringLiteral("createrId"));
    out.adminNameTh = r.text(QStringLiteral("adminNameTh"));
    out.adminNameEn = r.text(QStringLiteral("adminNameEn"));
    out.channelName = r.text(QStringLiteral("channelName"));
    out.channelTopic = r.text(QStringLiteral("channelTopic"));
    out.channelTypeId = r.integer(QStringLiteral("channelTypeId"));
    return out;
}

JsonFields AlertAdminRemoveChannelMember::toJson() const {
    JsonFields out;
    out.insert(QStringLiteral("channelId"), json::toValue(channelId));
    out.insert(QStringLiteral("userId"), json::toValue(userId));
    out.insert(QStringLiteral("createdAt"), json::toValue(createdAt));
    out.insert(QStringLiteral("isWaitApprove"), json::toValue(isWaitApprove));
    out.insert(QStringLiteral("createrId"), json::toValue(createrId));
    out.insert(QStringLiteral("adminNameTh"), json::toValue(adminNameTh));
    out.insert(QStringLiteral("adminNameEn"), json::toValue(adminNameEn));
    out.insert(QStringLiteral("channelName"), json::toValue(channelName));
    out.insert(QStringLiteral("channelTopic"), json::toValue(channelTopic));
    out.insert(QStringLiteral("channelTypeId"), json::toValue(channelTypeId));
    return out;
}
