#pragma once

#include "services/http/base_service_api.h"

/// @brief FeedProvider: registered by its binding; its state and operations arrive with its screens.
class APP_EXPORT FeedProvider : public BaseServiceApi {
    Q_OBJECT
public:
    explicit FeedProvider(QObject *parent = nullptr);
};
