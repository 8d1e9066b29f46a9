#pragma once

#include "core/export.h"

class QQuickWindow;

/// Sets up the resident desktop behaviour. Answers false when another instance runs and took over:
/// this process must then end.
APP_EXPORT bool setupWindowsFeatures();
/// Shows @p window, focused, once it is ready (not waited for).
APP_EXPORT void showWhenReady(QQuickWindow *window);
