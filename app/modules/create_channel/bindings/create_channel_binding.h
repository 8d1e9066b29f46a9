#pragma once

#include "core/export.h"

/// @brief Registers CreateChannelController (lazy).
struct APP_EXPORT CreateChannelBinding {
    static void dependencies();
};
