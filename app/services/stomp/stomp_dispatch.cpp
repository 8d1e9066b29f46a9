/*
 * Logs each STOMP message with its topic and its body decoded as UTF-8, or notes that the body was
 * empty.
 */
#include "stomp_dispatch.h"

#include "core/logging.h"

void handleStompMessage(const StompFrame &frame, const QString &topic) {
    if (frame.body.isEmpty()) {
        qCInfo(lcStomp).noquote() << QStringLiteral("Received empty message from ") + topic;
        return;
    }
    qCInfo(lcStomp).noquote()
        << QStringLiteral("Received message from %1: %2").arg(topic, QString::fromUtf8(frame.body));
}
