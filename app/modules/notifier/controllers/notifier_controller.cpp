#include "notifier_controller.h"

#include "services/desktop/tray_service.h"

#include <limits>

#include "core/registry.h"
#include "data/channel_type.h"
#include "modules/feed/controllers/feed_controller.h"
#include "services/notifications/show_notification.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcNotifier, "NotifierController")

NotifierController::NotifierController(QObject *parent)
    : Controller(parent)
    , m_publicChannelPages(new PagedList<Subscribe>(this))
    , m_internalChannelPages(new PagedList<Subscribe>(this)) {
    // The tray shows the total of unread notices of the followed channels.
    const auto showUnread = [this] {
        qint64 total = 0;
        for (const PagedList<Subscribe> *list : {m_publicChannelPages, m_internalChannelPages})
            for (const auto &item : list->items())
                total += item->unreadCount.value_or(0);
        TrayService::global().setUnreadCount(int(qMin<qint64>(total, std::numeric_limits<int>::max())));
    };
    connect(m_publicChannelPages, &PagedListModel::itemsChanged, this, showUnread);
    connect(m_internalChannelPages, &PagedListModel::itemsChanged, this, showUnread);
}

NotifierController::~NotifierController() {
    TrayService::global().setUnreadCount(0);
}

void NotifierController::updateActiveChannelID(std::optional<qint64> channelId) {
    m_activeChannelID = channelId;
    Q_EMIT activeChannelChanged();
}

QCoro::Task<> NotifierController::onTapNotifierChannel(std::shared_ptr<Subscribe> item, int index) {
    qCInfo(lcNotifier) << "On tap notifier channel...";
    if (!item)
        co_return;
    m_itemNotifierActive = item;
    m_activeChannelID = item->channelId;
    m_activeChannelName = item->channelName;
    m_activeChannelTopic = item->channelTopic;
    m_activeChannelTypeId = item->channelTypeId;
    m_activeLastReadMessageId = item->lastReadMessageId;
    PagedList<Subscribe> &list = pagesFor(item->channelTypeId);
    if (list.hasItemList() && index >= 0 && index < list.rowCount()) {
        const auto &entry = list.items().at(index);
        entry->lastReadMessageId = item->lastReadMessageId;
        entry->unreadCount = 0;
    }
    if (item->channelId)
        removeNotificationGroup(QString::number(*item->channelId));
    Q_EMIT activeChannelChanged();
    Q_EMIT itemNotifierActiveChanged();
    m_publicChannelPages->notifyListeners();
    m_internalChannelPages->notifyListeners();
    Registry &registry = Registry::global();
    if (registry.isRegistered<FeedController>())
        registry.find<FeedController>()->messagePages().refresh();
}

void NotifierController::setActiveChannelID(qint64 channelId, qint64 channelTypeId) {
    qCInfo(lcNotifier) << "Set active channel id...";
    PagedList<Subscribe> &list = pagesFor(channelTypeId);
    if (!list.hasItemList())
        return;
    const auto &items = list.items();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i] && items[i]->channelId == channelId) {
            onTapNotifierChannel(items[i], i);
            return;
        }
    }
    list.refresh();
}

PagedList<Subscribe> &NotifierController::pagesFor(std::optional<qint64> channelTypeId) {
    return ChannelType::selectsPublicList(channelTypeId) ? *m_publicChannelPages : *m_internalChannelPages;
}

void NotifierController::setItemNotifierActive(std::shared_ptr<Subscribe> item) {
    m_itemNotifierActive = std::move(item);
    Q_EMIT itemNotifierActiveChanged();
}

QVariant NotifierController::activeChannelIDValue() const {
    return m_activeChannelID ? QVariant(*m_activeChannelID) : QVariant();
}

QVariant NotifierController::itemNotifierActiveValue() const {
    return m_itemNotifierActive ? QVariant(m_itemNotifierActive->toJson().toVariantMap()) : QVariant();
}

QCoro::Task<std::optional<qint64>> NotifierController::updateUnreadCount(Message message) {
    qCInfo(lcNotifier) << "Update unread count...";
    qCInfo(lcNotifier).noquote() << "channelId: "
                                 << (message.channelId ? QString::number(*message.channelId)
                                                       : QStringLiteral("null"));
    qCInfo(lcNotifier).noquote() << "channelTypeId: "
                                 << (message.channelTypeId ? QString::number(*message.channelTypeId)
                                                           : QStringLiteral("null"));
    if (!message.channelTypeId)
        co_return std::nullopt;
    PagedList<Subscribe> &list = pagesFor(message.channelTypeId);
    const auto items = list.itemList();
    if (!items)
        co_return std::nullopt;

    const auto it = std::find_if(items->begin(), items->end(), [&](const std::shared_ptr<Subscribe> &s) {
        return s && s->channelId == message.channelId;
    });
    if (it == items->end()) {
        qCInfo(lcNotifier).noquote() << QStringLiteral("No subscription found for channelId %1")
                                            .arg(message.channelId ? QString::number(*message.channelId)
                                                                   : QStringLiteral("null"));
        list.refresh();
        co_return std::nullopt;
    }
    const std::shared_ptr<Subscribe> entry = *it;
    if (m_activeChannelID != message.channelId)
        entry->unreadCount = entry->unreadCount.value_or(0) + 1;
    entry->lastMessageId = message.id;
    entry->lastMessageContent = message.content;
    entry->createdAt = message.createdAt;

    // Newest first; entries without a time go last, in their order.
    QList<std::shared_ptr<Subscribe>> sorted = *items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        if (!a->createdAt || !b->createdAt)
            return a->createdAt.has_value() && !b->createdAt.has_value();
        return *a->createdAt > *b->createdAt;
    });
    list.setItemList(sorted);
    co_return entry->unreadCount;
}
