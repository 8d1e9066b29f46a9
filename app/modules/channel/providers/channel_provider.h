#pragma once

#include "services/http/base_service_api.h"

/// @brief ChannelProvider: registered by its binding; its state and operations arrive with its screens.
class APP_EXPORT ChannelProvider : public BaseServiceApi {
    Q_OBJECT
public:
    explicit ChannelProvider(QObject *parent = nullptr);
};
