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

/// Activates the broker client with the channel topics @p topics (nothing: none) plus the fixed
/// topics; any earlier connection is deactivated first. Returns at once; connecting goes on in the
/// background.
APP_EXPORT void stompWebSocketActivateForeground(std::optional<QStringList> topics = std::nullopt);
/// Stops the broker client; returns at once.
APP_EXPORT void stompWebSocketDeactivateForeground();
/// Whether the broker client is active (connecting, connected, or waiting to reconnect).
APP_EXPORT bool stompWebSocketIsActive();
/// The topics the next connection subscribes: those of the latest activation.
APP_EXPORT QStringList stompWebSocketTopics();
/// The process's broker client (created on first use with the configured broker).
APP_EXPORT StompClient &stompForegroundClient();
