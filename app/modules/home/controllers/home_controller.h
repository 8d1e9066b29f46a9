#pragma once

#include "core/controller.h"

/// @brief The home shell's controller: lives with the "/home" route.
class APP_EXPORT HomeController : public Controller {
    Q_OBJECT
public:
    explicit HomeController(QObject *parent = nullptr);

    /// Activates the broker client with the stored topics, then starts an update check.
    void onReady() override;
    /// Deactivates the broker client (sign-out closes the home route).
    void onClose() override;
};
