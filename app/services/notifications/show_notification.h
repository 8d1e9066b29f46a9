#pragma once

#include "core/export.h"
#include "core/markdown_text.h"
#include "notification_gate.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

/// @brief What a toast opens when it is clicked: the alert page, or a channel's feed.
struct ToastTarget {
    std::optional<qint64> channelId;
    std::optional<qint64> channelTypeId;
    bool isAlert = false;
};
/// What a click on a toast does (the layer above the features sets it at start-up).
using ToastActivationHandler = std::function<void(const ToastTarget &target)>;
APP_EXPORT void setToastActivationHandler(ToastActivationHandler handler);

/// @brief A toast asked for: a channel notice or an alert.
struct APP_EXPORT ToastContent {
    QString title;
    QString body; ///< Markdown for a notice (cleaned for the toast), plain text for an alert
    QString contentType = QStringLiteral("TEXT"); ///< "IMAGE": the notice's picture goes into the toast
    std::optional<qint64> channelId;
    std::optional<qint64> channelTypeId;
    std::optional<QString> imagePath; ///< the notice's picture, relative to the image address
    bool isAlert = false;
    bool ownNotice = false; ///< the user's own notice, back from the broker
};

/// What the gate needs to know of the screens, set by the layer above the features (unset: no
/// channel on screen). The user's choices come from NotificationSettings.
struct APP_EXPORT ToastContext {
    std::function<bool(qint64 channelId)> channelOnScreen;
};
APP_EXPORT void setToastContext(ToastContext context);

/// Shows, holds for the end of quiet hours, or drops a toast as the notification gate decides; one
/// toast per channel (a newer one replaces the older). A click brings the window up and opens the
/// alert page (an alert) or the channel. Not waited for by callers.
APP_EXPORT QCoro::Task<> showNotification(ToastContent content);

/// Downloads @p url into a picture file of the application-support folder; answers its path.
APP_EXPORT QCoro::Task<QString> getImageBytes(QString url);
/// A copy of the application's icon in the application-support folder; answers its path.
APP_EXPORT QString getAssetImagePath();

/// Removes the pictures of notices downloaded for toasts (sign-out); answers whether none is left.
APP_EXPORT bool removeDownloadedToastPictures();

/// Removes the toasts of a group (a channel id as decimal text).
APP_EXPORT void removeNotificationGroup(const QString &group);
