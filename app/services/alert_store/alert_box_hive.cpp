#include "alert_box_hive.h"

#include "core/logging.h"

namespace {
QString home;
}

bool ensureBoxAlertInitialized(const QString &homeDirectory) {
    // The store's records arrive with the broker dispatch; for now this only fixes where it lives.
    home = homeDirectory;
    return true;
}

QString alertBoxHome() {
    return home;
}
