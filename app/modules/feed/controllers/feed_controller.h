#pragma once

#include "core/controller.h"

/// @brief FeedController: registered by its binding; its state and operations arrive with its screens.
class APP_EXPORT FeedController : public Controller {
    Q_OBJECT
public:
    explicit FeedController(QObject *parent = nullptr);
};
