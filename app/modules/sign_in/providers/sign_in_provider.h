#pragma once

#include "core/controller.h"

/// @brief The backend sign-in call: the one backend client without a token header.
class APP_EXPORT SignInProvider : public Controller {
    Q_OBJECT
public:
    explicit SignInProvider(QObject *parent = nullptr);
};
