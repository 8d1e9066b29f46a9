#pragma once

#include "core/export.h"

/// @brief Registers FeedController and FeedProvider (lazy).
struct APP_EXPORT FeedBinding {
    static void dependencies();
};
