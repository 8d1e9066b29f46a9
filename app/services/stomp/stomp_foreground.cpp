/*
 * Keeps one broker client for the process and brings its subscriptions in line with the wanted
 * topics. Activation stores the wanted list first; a connected client then gets only the
 * difference, and otherwise the connect callback subscribes the whole list once a connection is
 * up. Messages pass through deliver() to the single installed handler, along with the topic name
 * bound at subscribing. The topic list and table have no lock, so these functions belong on the
 * client's thread.
 */
#include "stomp_foreground.h"

#include "core/app_config.h"
#include "core/logging.h"
#include "services/overlay/overlay_service.h"
#include "stomp_client.h"
#include "topic_enum.h"

#include <QHash>
#include <QSet>

namespace {

QStringList _topics;
// Ids restart at sub-0 on each connection, so an old entry could name a different topic's
// subscription after a reconnect; the table is emptied before it is filled anew.
QHash<QString, QString> _live; // topic → its subscription id on the current connection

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

void subscribeTopic(StompClient &client, const QString &name) {
    const QString id =
        client.subscribe(QLatin1Char('/') + name, [name](const StompFrame &frame) { deliver(frame, name); });
    // Not connected: the topic stays out of the table, and the next CONNECTED subscribes it from
    // _topics.
    if (id.isEmpty())
        return;
    _live.insert(name, id);
    qCInfo(lcStomp).noquote() << QStringLiteral("Subscribed to: ") + name;
}

void _onConnectForeground() {
    StompClient &client = stompForegroundClient();
    _live.clear();
    // Alerts and counts first: notices are fetched again after a reconnect, alerts are not.
    for (const auto &[name, topic] : topicMap())
        if (_topics.contains(name))
            subscribeTopic(client, name);
    // The table check skips what the first loop subscribed, and a name listed twice is subscribed
    // once.
    for (const QString &name : std::as_const(_topics))
        if (!_live.contains(name))
            subscribeTopic(client, name);
}

StompClient *createClient() {
    auto *client = new StompClient(); // lives until the process ends
    const AppConfig &config = AppConfig::global();
    StompSettings settings;
    settings.url = config.brokerUrl;
    settings.login = config.brokerLogin;
    settings.passcode = config.brokerPasscode;
    settings.virtualHost = config.brokerVirtualHost;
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

bool stompWebSocketActivateForeground(std::optional<QStringList> topics) {
    StompClient &client = stompForegroundClient();
    const QStringList given = topics.value_or(QStringList());
    qCInfo(lcStomp).noquote() << QStringLiteral("topic to subscribe: ") + given.join(QLatin1Char(','));
    QStringList wanted = given;
    for (const auto &[name, topic] : topicMap())
        if (!wanted.contains(name))
            wanted.append(name);
    _topics = wanted;
    // Both tests count: with a deactivation deferred, isActive() is already false while the state
    // is still Connected.
    if (client.isActive() && client.state() == StompClient::State::Connected) {
        // The connection stays: only what changed is subscribed or unsubscribed on it (looked up in
        // a set: a user may follow thousands of channels).
        const QSet<QString> keep(wanted.cbegin(), wanted.cend());
        // keys() is a copy, so entries can be taken out during the loop. With a and b live and b
        // and c wanted, a is unsubscribed here, c is subscribed below and b is left alone.
        for (const QString &name : _live.keys())
            if (!keep.contains(name) && client.unsubscribe(_live.take(name)))
                qCInfo(lcStomp).noquote() << QStringLiteral("Unsubscribed from: ") + name;
        for (const QString &name : std::as_const(wanted))
            if (!_live.contains(name))
                subscribeTopic(client, name);
        return true;
    }
    if (client.isActive())
        return false; // connecting or waiting to reconnect: the connection subscribes the new list
    _live.clear();
    client.activate();
    return false;
}

void stompWebSocketDeactivateForeground() {
    qCInfo(lcStomp) << "Deactivate stomp foregrond...";
    stompForegroundClient().deactivate();
    // _topics stays as it is, so stompWebSocketTopics() still answers the last list.
    _live.clear();
}

bool stompWebSocketIsActive() {
    return stompForegroundClient().isActive();
}

QStringList stompWebSocketTopics() {
    return _topics;
}
