#pragma once

#include "core/export.h"

/// @brief Registers ChannelController and ChannelProvider (lazy).
struct APP_EXPORT ChannelBinding {
    static void dependencies();
};
