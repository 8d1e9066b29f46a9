/*
 * Registers the channel controller and its provider in the global registry, to be created lazily.
 */
#include "channel_binding.h"

#include "core/registry.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/channel/providers/channel_provider.h"

void ChannelBinding::dependencies() {
    Registry &registry = Registry::global();
    registry.lazyPut<ChannelController>();
    registry.lazyPut<ChannelProvider>();
}
