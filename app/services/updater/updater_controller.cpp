#include "updater_controller.h"

#include "core/logging.h"

UpdaterController::UpdaterController(QObject *parent)
    : Controller(parent) {}

void UpdaterController::startAutoUpdateCheck() {
    ++m_checksStarted;
    qCDebug(lcUpdater) << "Update check requested";
}

void UpdaterController::checkForUpdate(bool isShowNoUpdate) {
    ++m_checksStarted;
    qCDebug(lcUpdater) << "Update check requested; tell when current:" << isShowNoUpdate;
}
