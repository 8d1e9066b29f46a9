#include "alert_binding.h"

#include "core/registry.h"
#include "modules/alert/controllers/alert_controller.h"

void AlertBinding::dependencies() {
    Registry::global().lazyPut<AlertController>(true);
}
