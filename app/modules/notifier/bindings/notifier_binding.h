#pragma once

#include "core/export.h"

/// @brief Registers NotifierController and NotifierProvider (lazy).
struct APP_EXPORT NotifierBinding {
    static void dependencies();
};
