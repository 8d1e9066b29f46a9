#include "home_binding.h"

#include "core/registry.h"
#include "modules/alert/bindings/alert_binding.h"
#include "modules/alert/controllers/alert_controller.h"
#include "modules/channel/bindings/channel_binding.h"
#include "modules/feed/bindings/feed_binding.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/bindings/notifier_binding.h"
#include "modules/setting/bindings/setting_binding.h"
#include "modules/setting/controllers/setting_controller.h"

void HomeBinding::dependencies() {
    Registry &registry = Registry::global();
    registry.lazyPut<HomeController>();
    registry.lazyPut<SettingController>();
    // The inbox opens channels on the followed-channel page, which this shell owns.
    registry.lazyPut<AlertController>(
        [] {
            auto *alerts = new AlertController();
            alerts->setShowFollowedPage([] {
                if (auto *home = Registry::global().findIfRegistered<HomeController>())
                    home->navigationBottomTapped(HomeController::HomePage);
            });
            return alerts;
        },
        true);
    NotifierBinding::dependencies();
    FeedBinding::dependencies();
    AlertBinding::dependencies(); // the inbox above stays; its channel provider joins
    ChannelBinding::dependencies();
    SettingBinding::dependencies(); // SettingController again: the first registration stays
}
