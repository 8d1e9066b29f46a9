/*
 * Registers the alert inbox's controller and the channel provider, both lazily, so registering
 * needs neither to exist yet.
 */
#include "alert_binding.h"

#include "core/registry.h"
#include "modules/alert/controllers/alert_controller.h"
#include "modules/channel/providers/channel_provider.h"

void AlertBinding::dependencies() {
    Registry::global().lazyPut<AlertController>(true);
    Registry::global().lazyPut<ChannelProvider>(); // join requests are answered through it
}
