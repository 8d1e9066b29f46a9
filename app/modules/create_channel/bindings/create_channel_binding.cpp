/*
 * Hands the registry the controller's type alone; no instance is built here.
 */
#include "create_channel_binding.h"

#include "core/registry.h"
#include "modules/create_channel/controllers/create_channel_controller.h"

void CreateChannelBinding::dependencies() {
    Registry::global().lazyPut<CreateChannelController>();
}
