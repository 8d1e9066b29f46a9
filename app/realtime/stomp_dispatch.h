#pragma once

#include "core/export.h"
#include "data/message_model.h"
#include "services/stomp/stomp_frame.h"

#include <QJsonObject>

#include <qcoro/qcorotask.h>

/// @brief The broker's messages, into the features: it sits above the feature modules, which the
/// broker client below it never names. The handlers' names begin with an underscore (process-wide
/// private names), inside this namespace.
namespace realtime {

/// Handles one MESSAGE of the subscription bound to @p topic: decodes the body and routes it to the
/// subscriber-count, alert or channel-message handling. A bad body is logged and dropped.
APP_EXPORT void handleStompMessage(const StompFrame &frame, const QString &topic);

/// A channel's new follower count, into the directory and the followed lists.
APP_EXPORT void _handleSubscribeCount(qint64 channelId, qint64 count);
/// A channel notice (the body of channel topic @p topic): handed to the notice stream, which checks
/// it and passes it to the toast, the open feed, the unread count and its "NEW_FEED" alert. A body
/// that is not a notice raises std::runtime_error saying why.
APP_EXPORT void _handleNotificationMessage(const QString &topic, const QJsonObject &body);
/// An alert envelope: stored, acted on and shown when it concerns the signed-in user.
APP_EXPORT QCoro::Task<> _handleAlertNotification(QJsonObject envelope, bool isBackgroundService);

} // namespace realtime
