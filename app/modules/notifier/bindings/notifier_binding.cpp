/*
 * Registers what the followed-channel lists need in the global registry.
 */
#include "notifier_binding.h"

#include "core/registry.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/notifier/providers/notifier_provider.h"

void NotifierBinding::dependencies() {
    Registry &registry = Registry::global();
    registry.lazyPut<NotifierController>();
    // Without it, NotifierController's page fetches fail and its read reports are skipped.
    registry.lazyPut<NotifierProvider>();
}
