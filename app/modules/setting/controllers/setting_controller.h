#pragma once

#include "core/controller.h"

/// @brief SettingController: registered by its binding; its state and operations arrive with its screens.
class APP_EXPORT SettingController : public Controller {
    Q_OBJECT
public:
    explicit SettingController(QObject *parent = nullptr);
};
