#pragma once

#include "core/router.h"

/// The client's screens by route name.
APP_EXPORT QList<RouteDefinition> appRoutes();
