#pragma once

#include "export.h"

/// Enter and Return press the focused button, as Space does: a keyboard user acts on every button
/// and row of the screens with the keys they expect. Installed once for the application; a button
/// that handles Enter itself is not affected, since the key reaches it as Space.
APP_EXPORT void installKeyboardActivation();
