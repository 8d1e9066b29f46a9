#pragma once

#include "core/export.h"

/// @brief Registers AlertController (lazy, re-creatable).
struct APP_EXPORT AlertBinding {
    static void dependencies();
};
