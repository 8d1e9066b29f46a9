#pragma once

#include "services/http/base_service_api.h"

/// @brief CreateChannelProvider: registered by its binding; its state and operations arrive with its screens.
class APP_EXPORT CreateChannelProvider : public BaseServiceApi {
    Q_OBJECT
public:
    explicit CreateChannelProvider(QObject *parent = nullptr);
};
