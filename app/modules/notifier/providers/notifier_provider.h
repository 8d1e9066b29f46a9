#pragma once

#include "services/http/base_service_api.h"

/// @brief NotifierProvider: registered by its binding; its state and operations arrive with its screens.
class APP_EXPORT NotifierProvider : public BaseServiceApi {
    Q_OBJECT
public:
    explicit NotifierProvider(QObject *parent = nullptr);
};
