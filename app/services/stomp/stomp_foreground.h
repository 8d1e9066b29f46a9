#pragma once

#include "core/export.h"

#include <QStringList>

#include <optional>

/// Activates the broker client with the channel topics @p topics (nothing: none) plus the fixed
/// topics; any earlier connection is deactivated first. Returns at once.
APP_EXPORT void stompWebSocketActivateForeground(std::optional<QStringList> topics = std::nullopt);
/// Stops the broker client; returns at once.
APP_EXPORT void stompWebSocketDeactivateForeground();
/// Whether the broker client is active (connecting, connected, or waiting to reconnect).
APP_EXPORT bool stompWebSocketIsActive();
/// The topics of the latest activation.
APP_EXPORT QStringList stompWebSocketTopics();
