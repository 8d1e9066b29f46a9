/*
 * Lists the fixed topic names once, in a static built on first use, and finds a name by exact,
 * case-sensitive comparison.
 */
#include "topic_enum.h"

const QList<QPair<QString, Topic>> &topicMap() {
    static const QList<QPair<QString, Topic>> map{
        {QStringLiteral("topic/subscribe-count"), Topic::SUBSCRIBE_COUNT},
        {QStringLiteral("topic/alert-notification"), Topic::ALERT_NOTIFICATION},
    };
    return map;
}

std::optional<Topic> getTopicFromString(const QString &name) {
    for (const auto &[topicName, topic] : topicMap()) {
        if (topicName == name)
            return topic;
    }
    return std::nullopt;
}
