/*
 * Makes the settings controller available from the global registry on demand.
 */
#include "setting_binding.h"

#include "core/registry.h"
#include "modules/setting/controllers/setting_controller.h"

void SettingBinding::dependencies() {
    Registry::global().lazyPut<SettingController>();
}
