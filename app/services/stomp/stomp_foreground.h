#pragma once

#include "core/export.h"

#include <QStringList>

#include <functional>
#include <optional>

class StompClient;
struct StompFrame;

/// Receives every MESSAGE of the foreground client with the topic its subscription was made for.
using StompMessageHandler = std::function<void(const StompFrame &frame, const QString &topic)>;

/// The one handler of the foreground client's messages (the layer above the features sets it at
/// start-up; without one, messages are logged and dropped).
APP_EXPORT void setStompMessageHandler(StompMessageHandler handler);

/// Sets the channel topics of the broker client to @p topics (nothing: none) plus the fixed topics.
/// On a live connection only the difference goes out (SUBSCRIBE the new topics, UNSUBSCRIBE the old
/// ones): nothing published meanwhile is missed, and the answer is true. Otherwise the client
/// (re)connects in the background, subscribing the alert and count topics before the channels',
/// and the answer is false (what was published before it is back is missed).
APP_EXPORT bool stompWebSocketActivateForeground(std::optional<QStringList> topics = std::nullopt);
/// Stops the broker client; returns at once.
APP_EXPORT void stompWebSocketDeactivateForeground();
/// Whether the broker client is active (connecting, connected, or waiting to reconnect).
APP_EXPORT bool stompWebSocketIsActive();
/// The topics the next connection subscribes: those of the latest activation.
APP_EXPORT QStringList stompWebSocketTopics();
/// The process's broker client (created on first use with the configured broker).
APP_EXPORT StompClient &stompForegroundClient();
