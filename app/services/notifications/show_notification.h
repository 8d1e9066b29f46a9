#pragma once

#include "core/export.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

/// The toast text without Markdown marks (headings, emphasis, strike marks, code marks, rules,
/// quotes, list marks; line breaks are joined).
APP_EXPORT QString cleanMarkdown(const QString &text);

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

/// Removes the toasts of a group (a channel id as decimal text).
APP_EXPORT void removeNotificationGroup(const QString &group);
