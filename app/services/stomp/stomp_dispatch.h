#pragma once

#include "core/export.h"
#include "stomp_frame.h"

/// Handles one MESSAGE of the subscription bound to @p topic: decodes the body and routes it to the
/// subscriber-count, alert or channel-message handling.
APP_EXPORT void handleStompMessage(const StompFrame &frame, const QString &topic);
