#pragma once

#include "core/export.h"

#include <QString>

/// Opens the alert store "alertBox" in @p homeDirectory (the user's documents folder); waited for by
/// start-up. Answers whether the store is open.
APP_EXPORT bool ensureBoxAlertInitialized(const QString &homeDirectory);
/// The folder the alert store lives in; empty before ensureBoxAlertInitialized.
APP_EXPORT QString alertBoxHome();
