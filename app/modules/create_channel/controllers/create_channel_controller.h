#pragma once

#include "core/controller.h"

/// @brief CreateChannelController: registered by its binding; its state and operations arrive with its
/// screens.
class APP_EXPORT CreateChannelController : public Controller {
    Q_OBJECT
public:
    explicit CreateChannelController(QObject *parent = nullptr);
};
