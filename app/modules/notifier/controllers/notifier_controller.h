#pragma once

#include "core/controller.h"

/// @brief NotifierController: registered by its binding; its state and operations arrive with its screens.
class APP_EXPORT NotifierController : public Controller {
    Q_OBJECT
public:
    explicit NotifierController(QObject *parent = nullptr);
};
