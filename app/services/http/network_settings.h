#pragma once

#include "core/app_config.h"
#include "core/export.h"

/// @brief How every connection of the client leaves this computer: which certificate authorities
/// it trusts and which proxy it goes through. Applied once at start, before anything connects.
///
/// The proxy is the system's (the environment's http_proxy, https_proxy, all_proxy and no_proxy on
/// Linux, this machine's own addresses directly; the system settings on Windows), the one the
/// configuration names, or none. It serves the
/// backend, the pictures, the update host and the broker's WebSocket alike (an HTTP proxy tunnels the
/// WebSocket and every https connection with CONNECT). A named proxy takes every connection, this
/// machine's too: nothing goes out beside it.
APP_EXPORT void applyNetworkSettings(const AppConfig &config);
