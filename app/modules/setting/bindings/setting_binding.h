#pragma once

#include "core/export.h"

/// @brief Registers SettingController (lazy).
struct APP_EXPORT SettingBinding {
    static void dependencies();
};
