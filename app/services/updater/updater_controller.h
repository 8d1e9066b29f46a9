#pragma once

#include "core/controller.h"

/// @brief Keeps the client current from the update host's version manifest.
class APP_EXPORT UpdaterController : public Controller {
    Q_OBJECT
public:
    explicit UpdaterController(QObject *parent = nullptr);

    /// Starts one update check in the background (not waited for).
    void startAutoUpdateCheck();
    /// One update check; with @p isShowNoUpdate the user is told also when the client is current.
    void checkForUpdate(bool isShowNoUpdate);
    /// How many checks were started in this run.
    [[nodiscard]] int checksStarted() const { return m_checksStarted; }

private:
    int m_checksStarted = 0;
};
