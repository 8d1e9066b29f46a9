#pragma once

#include "core/export.h"

/// @brief Registers SignInProvider (permanent), then SignInController (permanent).
struct APP_EXPORT SignInBinding {
    static void dependencies();
};
