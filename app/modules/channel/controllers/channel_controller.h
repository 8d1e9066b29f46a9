#pragma once

#include "core/controller.h"

/// @brief ChannelController: registered by its binding; its state and operations arrive with its screens.
class APP_EXPORT ChannelController : public Controller {
    Q_OBJECT
public:
    explicit ChannelController(QObject *parent = nullptr);
};
