#include "stomp_foreground.h"

#include "core/logging.h"

// The connection itself lives in the broker client; until then activation records the topics.
namespace {
QStringList _topics;
bool active = false;
const QStringList fixedTopics{QStringLiteral("topic/subscribe-count"),
                              QStringLiteral("topic/alert-notification")};
} // namespace

void stompWebSocketActivateForeground(std::optional<QStringList> topics) {
    active = false;
    const QStringList given = topics.value_or(QStringList());
    qCInfo(lcStomp).noquote() << QStringLiteral("topic to subscribe: ") + given.join(QLatin1Char(','));
    _topics = given + fixedTopics;
    active = true;
}

void stompWebSocketDeactivateForeground() {
    qCInfo(lcStomp) << "Deactivate stomp foregrond...";
    active = false;
}

bool stompWebSocketIsActive() {
    return active;
}

QStringList stompWebSocketTopics() {
    return _topics;
}
