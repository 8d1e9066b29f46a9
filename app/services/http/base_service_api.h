#pragma once

#include "core/controller.h"

/// @brief The backend client every module's provider is a kind of: base address API_URL, JSON bodies,
/// the bearer token on every request, the shared response handling.
class APP_EXPORT BaseServiceApi : public Controller {
    Q_OBJECT
public:
    explicit BaseServiceApi(QObject *parent = nullptr);
};
