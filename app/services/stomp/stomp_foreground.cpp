#include "stomp_foreground.h"

#include "core/app_config.h"
#include "core/logging.h"
#include "services/overlay/overlay_service.h"
#include "stomp_client.h"
#include "topic_enum.h"

namespace {

QStringList _topics;

StompMessageHandler &messageHandler() {
    static StompMessageHandler handler;
    return handler;
}

void deliver(const StompFrame &frame, const QString &topic) {
    if (const StompMessageHandler &handler = messageHandler())
        handler(frame, topic);
    else
        qCWarning(lcStomp).noquote() << QStringLiteral("No handler for the message from ") + topic;
}

void _onConnectForeground() {
    StompClient &client = stompForegroundClient();
    for (const QString &name : std::as_const(_topics)) {
        client.subscribe(QLatin1Char('/') + name, [name](const StompFrame &frame) { deliver(frame, name); });
        qCInfo(lcStomp).noquote() << QStringLiteral("Subscribed to: ") + name;
    }
}

StompClient *createClient() {
    auto *client = new StompClient(); // lives until the process ends
    const AppConfig &config = AppConfig::global();
    StompSettings settings;
    settings.url = config.brokerUrl;
    settings.login = config.brokerLogin;
    settings.passcode = config.brokerPasscode;
    client->setSettings(settings);
    client->setOnConnect(&_onConnectForeground);
    QObject::connect(client, &StompClient::webSocketError, client, [](const QString &text) {
        OverlayService::global().snackbar(QStringLiteral("Error"), QStringLiteral("WebSocket: ") + text,
                                          SnackbarStyle::failure());
    });
    return client;
}

} // namespace

void setStompMessageHandler(StompMessageHandler handler) {
    messageHandler() = std::move(handler);
}

StompClient &stompForegroundClient() {
    static StompClient *_stompClientForeground = createClient();
    return *_stompClientForeground;
}

void stompWebSocketActivateForeground(std::optional<QStringList> topics) {
    StompClient &client = stompForegroundClient();
    client.deactivate();
    const QStringList given = topics.value_or(QStringList());
    qCInfo(lcStomp).noquote() << QStringLiteral("topic to subscribe: ") + given.join(QLatin1Char(','));
    _topics = given;
    for (const auto &[name, topic] : topicMap())
        _topics.append(name);
    client.activate();
}

void stompWebSocketDeactivateForeground() {
    qCInfo(lcStomp) << "Deactivate stomp foregrond...";
    stompForegroundClient().deactivate();
}

bool stompWebSocketIsActive() {
    return stompForegroundClient().isActive();
}

QStringList stompWebSocketTopics() {
    return _topics;
}
