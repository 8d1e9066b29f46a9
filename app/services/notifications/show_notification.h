#pragma once

#include "core/export.h"
#include "core/markdown_text.h"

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

/// Shows a desktop toast for a channel notice or an alert unless notifications are switched off;
/// one toast per channel (a newer one replaces the older). A click brings the window up and opens
/// the alert page (@p isAlert) or the channel. Not waited for by callers.
APP_EXPORT QCoro::Task<> showNotification(QString title, QString body, QString contentType,
                                          std::optional<qint64> channelId,
                                          std::optional<qint64> channelTypeId,
                                          std::optional<QString> imagePath, bool isAlert = false);

/// Downloads @p url into a picture file of the application-support folder; answers its path.
APP_EXPORT QCoro::Task<QString> getImageBytes(QString url);
/// A copy of the application's icon in the application-support folder; answers its path.
APP_EXPORT QString getAssetImagePath();

/// Removes the pictures of notices downloaded for toasts (sign-out); answers whether none is left.
APP_EXPORT bool removeDownloadedToastPictures();

/// Removes the toasts of a group (a channel id as decimal text).
APP_EXPORT void removeNotificationGroup(const QString &group);
