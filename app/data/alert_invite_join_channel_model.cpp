#include "alert_invite_join_channel_model.h"

AlertInviteJoinChannel AlertInviteJoinChannel::fromJson(const QJsonObject &json) {
    const JsonReader r(json, QLatin1String(recordName));
    AlertInviteJoinChannel out;
    out.channelId = r.integer(QStringLiteral("channelId"));
    out.channelName = r.text(QStringLiteral("channelName"));
    out.channelTopic = r.text(QStringLiteral("channelTopic"));
    out.channelTypeId = r.integer(QStringLiteral("channelTypeId"));
    out.subscribeCount = r.integer(QStringLiteral("subscribeCount"));
    out.receivers = r.integerList(QStringLiteral("receivers"));
    out.inviterId = r.integer(QStringLiteral("inviterId"));
    out.inviterNameTH = r.text(QStringLiteral("inviterNameTH"));
    out.inviterNameEN = r.text(QStringLiteral("inviterNameEN"));
    out.isSubscribed = r.boolean(QStringLiteral("isSubscribed"));
    out.isReqApprove = r.boolean(QStringLiteral("isReqApprove"));
    return out;
}

JsonFields AlertInviteJoinChannel::toJson() const {
    JsonFields out;
    out.insert(QStringLiteral("channelId"), json::toValue(channelId));
    out.insert(QStringLiteral("channelName"), json::toValue(channelName));
    out.insert(QStringLiteral("channelTopic"), json::toValue(channelTopic));
    out.insert(QStringLiteral("channelTypeId"), json::toValue(channelTypeId));
    out.insert(QStringLiteral("subscribeCount"), json::toValue(subscribeCount));
    out.insert(QStringLiteral("receivers"), json::toValue(receivers));
    out.insert(QStringLiteral("inviterId"), json::toValue(inviterId));
    out.insert(QStringLiteral("inviterNameTH"), json::toValue(inviterNameTH));
    out.insert(QStringLiteral("inviterNameEN"), json::toValue(inviterNameEN));
    out.insert(QStringLiteral("isSubscribed"), json::toValue(isSubscribed));
    out.insert(QStringLiteral("isReqApprove"), json::toValue(isReqApprove));
    return out;
}
