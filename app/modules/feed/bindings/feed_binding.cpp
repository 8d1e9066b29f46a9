/*
 * Makes FeedController and FeedProvider available through the global registry, where the
 * controller looks up its provider.
 */
#include "feed_binding.h"

#include "core/registry.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/feed/providers/feed_provider.h"

void FeedBinding::dependencies() {
    Registry &registry = Registry::global();
    registry.lazyPut<FeedController>();
    registry.lazyPut<FeedProvider>();
}
