#pragma once

#include "core/export.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

/// The fixed broker topics.
enum class Topic { SUBSCRIBE_COUNT, ALERT_NOTIFICATION };

/// Fixed topic names in the order every activation appends them.
APP_EXPORT const QList<QPair<QString, Topic>> &topicMap();
/// The Topic of a fixed topic name; nothing for a channel topic.
APP_EXPORT std::optional<Topic> getTopicFromString(const QString &name);
