#include "base_service_api.h"

BaseServiceApi::BaseServiceApi(QObject *parent)
    : Controller(parent) {}
