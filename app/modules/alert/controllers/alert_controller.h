#pragma once

#include "core/controller.h"

/// @brief AlertController: registered by its binding; its state and operations arrive with its screens.
class APP_EXPORT AlertController : public Controller {
    Q_OBJECT
public:
    explicit AlertController(QObject *parent = nullptr);
};
