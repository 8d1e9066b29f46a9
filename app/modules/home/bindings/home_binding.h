#pragma once

#include "core/export.h"

/// @brief Registers HomeController and SettingController (lazy), then the bindings of the home shell's pages.
struct APP_EXPORT HomeBinding {
    static void dependencies();
};
