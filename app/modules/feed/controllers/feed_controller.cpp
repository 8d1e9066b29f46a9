#include "feed_controller.h"

#include "core/registry.h"
#include "modules/notifier/controllers/notifier_controller.h"

FeedController::FeedController(QObject *parent)
    : Controller(parent)
    , m_messagePages(new PagedList<Message>(this)) {}

void FeedController::feedViewGetBack() {
    Registry &registry = Registry::global();
    if (!registry.isRegistered<NotifierController>())
        return;
    NotifierController *notifier = registry.find<NotifierController>();
    notifier->updateActiveChannelID(std::nullopt);
    notifier->internalChannelPages().notifyListeners();
    notifier->publicChannelPages().notifyListeners();
}
