#include "notifier_controller.h"

#include "core/registry.h"
#include "core/screen_utils.h"
#include "data/channel_type.h"
#include "modules/notifier/providers/notifier_provider.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/desktop/tray_service.h"
#include "services/notices/notice_stream.h"
#include "services/notifications/notification_settings.h"
#include "services/notifications/show_notification.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_client.h"
#include "services/stomp/stomp_foreground.h"

#include <QLoggingCategory>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcNotifier, "NOTIFIER")

namespace {

QString text(std::optional<qint64> value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

} // namespace

NotifierController::NotifierController(QObject *parent)
    : Controller(parent)
    , m_publicChannelPages(new PagedList<Subscribe>(this))
    , m_internalChannelPages(new PagedList<Subscribe>(this))
    , m_sections(new SectionedListModel(this))
    , m_restartWait(new QTimer(this))
    , m_stillness(new QTimer(this)) {
    m_restartWait->setSingleShot(true);
    m_restartWait->setInterval(kRestartWaitMs);
    connect(m_restartWait, &QTimer::timeout, this, [this] {
        // The broker is not back: the lists reload now, and again when it returns.
        if (std::exchange(m_restartPending, false))
            refreshBoth();
    });
    m_stillness->setSingleShot(true);
    m_stillness->setInterval(kStillMs);
    connect(m_stillness, &QTimer::timeout, this, [this] {
        m_pointerStill = true;
        applyHeldOrder();
    });
    // A row's notice preview, its Markdown marks dropped, made here once per notice: a row that
    // made it from the notice's text held the whole text as a script string on every notice.
    for (PagedList<Subscribe> *list : {m_publicChannelPages, m_internalChannelPages})
        list->addDerivedRole("preview",
                             [](const Subscribe &entry) -> QVariant {
                                 return entry.lastMessageContent
                                            ? QVariant(UiUtils::cleanMarkdown(*entry.lastMessageContent))
                                            : QVariant();
                             },
                             {"lastMessageContent"});
    m_sections->addSection(m_internalChannelPages);
    m_sections->addSection(m_publicChannelPages);
    connect(m_publicChannelPages, &PagedListModel::itemsChanged, this, &NotifierController::showUnreadInTray);
    connect(m_internalChannelPages, &PagedListModel::itemsChanged, this,
            &NotifierController::showUnreadInTray);
    // An urgent channel opened: its reminders end.
    connect(this, &NotifierController::activeChannelChanged, this, [this] {
        if (m_activeChannelID)
            UrgentReminders::global().stop(*m_activeChannelID);
    });
    connect(&NotificationSettings::global(), &NotificationSettings::channelLevelChanged, this, [this] {
        ++m_levelRevision;
        Q_EMIT channelLevelsChanged();
        showUnreadInTray(); // a muted channel's count leaves the total, an unmuted one's comes back
    });
}

NotifierController::~NotifierController() {
    TrayService::global().setUnreadCount(0);
}

void NotifierController::onInit() {
    m_publicChannelPages->setFetcher([this](int key) { return _fetchPagePublicChannel(key); });
    m_internalChannelPages->setFetcher([this](int key) { return _fetchPageInternalChannel(key); });
    // One row per channel; a reload keeps the rows of the channels that stay.
    for (PagedList<Subscribe> *list : {m_publicChannelPages, m_internalChannelPages})
        list->setKeyOf([](const Subscribe &row) -> std::optional<QString> {
            return row.channelId ? std::optional<QString>(QString::number(*row.channelId)) : std::nullopt;
        });
    m_publicExpanded = true;
    m_internalExpanded = true;
    showExpandedState();
    // Notices sent while the connection was down never reach this client: the backend's counts and
    // feed are the truth once it is back.
    StompClient &broker = stompForegroundClient();
    connect(&broker, &StompClient::connectionLost, this, [this] { m_brokerWasLost = true; });
    connect(&broker, &StompClient::connected, this, [this] {
        m_restartPending = false;
        m_restartWait->stop();
        // A page asked for before the topics were subscribed may miss what was sent in between, on
        // the first connection as on any other.
        const bool fetchedUnsubscribed = std::exchange(m_fetchedUnsubscribed, false);
        if (std::exchange(m_brokerWasLost, false) || fetchedUnsubscribed)
            reloadAfterReconnect();
    });
    NoticeStream::global().subscribe(NoticeStream::Stage::FollowedLists, this, [this](NoticeEvent &event) {
        if (event.message.channelId)
            event.unreadCount = applyNotice(event.message);
    });
}

void NotifierController::onClose() {
    m_publicChannelPages->cancelPendingRefresh();
    m_internalChannelPages->cancelPendingRefresh();
    disconnect(&stompForegroundClient(), nullptr, this, nullptr);
    NoticeStream::global().unsubscribe(this);
}

void NotifierController::showUnreadInTray() {
    // Without a search the lists are what is followed. With one, the channels it hides keep the
    // counts they had when the search began (or when last shown).
    const bool filtered = !m_searchText.trimmed().isEmpty();
    if (!filtered)
        m_unreadByChannel.clear();
    qint64 total = 0;
    const NotificationSettings &settings = NotificationSettings::global();
    for (const PagedList<Subscribe> *list : {m_publicChannelPages, m_internalChannelPages})
        for (const auto &item : list->items()) {
            if (!item)
                continue;
            // Muted channels count in their rows, not in the tray.
            const qint64 unread =
                item->channelId && settings.channelLevel(*item->channelId) == ChannelLevel::Muted
                    ? 0
                    : item->unreadCount.value_or(0);
            if (filtered && item->channelId)
                m_unreadByChannel.insert(*item->channelId, unread);
            else
                total += unread;
        }
    for (const qint64 count : std::as_const(m_unreadByChannel))
        total += count;
    TrayService::global().setUnreadCount(int(qMin<qint64>(total, std::numeric_limits<int>::max())));
}

std::shared_ptr<const Subscribe> NotifierController::followedChannel(qint64 channelId) const {
    return findFollowed(channelId);
}

std::shared_ptr<Subscribe> NotifierController::findFollowed(std::optional<qint64> channelId) const {
    for (const PagedList<Subscribe> *list : {m_internalChannelPages, m_publicChannelPages})
        if (std::shared_ptr<Subscribe> entry = findEntry(*list, channelId))
            return entry;
    return nullptr;
}

void NotifierController::reloadWhenBrokerConnects() {
    m_brokerWasLost = true;
    m_restartPending = true;
    m_restartWait->start();
}

void NotifierController::reloadFollowed(std::optional<qint64> channelTypeId) {
    if (m_restartPending)
        return; // the broker's return reloads both lists
    if (channelTypeId)
        pagesFor(channelTypeId).refresh();
    else
        refreshBoth();
}

void NotifierController::keepBroadcastDraft(qint64 channelId, const QString &text) {
    if (text.isEmpty())
        m_drafts.remove(channelId);
    else
        m_drafts.insert(channelId, text);
}

void NotifierController::setPointerOverList(bool over) {
    if (m_pointerOverList == over)
        return;
    m_pointerOverList = over;
    m_pointerStill = false;
    m_pointerAt.reset();
    if (over) {
        m_stillness->start();
    } else {
        m_stillness->stop();
        applyHeldOrder();
    }
}

void NotifierController::pointerMovedOverList(QPointF scenePosition) {
    if (!m_pointerOverList || m_pointerAt == scenePosition)
        return;
    m_pointerAt = scenePosition;
    m_pointerStill = false;
    m_stillness->start();
}

void NotifierController::applyHeldOrder() {
    if (!std::exchange(m_orderPending, false))
        return;
    const auto before = [](const std::shared_ptr<Subscribe> &a, const std::shared_ptr<Subscribe> &b) {
        if (!a || !b || !a->createdAt || !b->createdAt)
            return a && b && a->createdAt.has_value() && !b->createdAt.has_value();
        return *a->createdAt > *b->createdAt;
    };
    for (PagedList<Subscribe> *list : {m_internalChannelPages, m_publicChannelPages}) {
        QList<std::shared_ptr<Subscribe>> sorted = list->items();
        std::stable_sort(sorted.begin(), sorted.end(), before);
        for (int to = 0; to < sorted.size(); ++to) {
            const int from = int(list->items().indexOf(sorted.at(to)));
            if (from != to && from >= 0)
                list->moveItem(from, to);
        }
    }
}

void NotifierController::clearOpenChannelBadge(PagedList<Subscribe> &list) {
    const std::shared_ptr<Subscribe> entry = findEntry(list, m_activeChannelID);
    if (!entry || entry->unreadCount.value_or(0) == 0)
        return;
    entry->unreadCount = 0;
    list.notifyItem(entry, PagedList<Subscribe>::rolesOf({"unreadCount"}));
    showUnreadInTray();
}

void NotifierController::takeOpenChannelCount(const PagedList<Subscribe> &list) {
    const std::shared_ptr<Subscribe> entry = findEntry(list, m_activeChannelID);
    if (!entry || !m_itemNotifierActive)
        return;
    if (m_itemNotifierActive == entry) { // the row was reloaded in place: its values may be new
        Q_EMIT itemNotifierActiveChanged();
        return;
    }
    if (m_itemNotifierActive->subscribeCount == entry->subscribeCount)
        return;
    m_itemNotifierActive->subscribeCount = entry->subscribeCount;
    Q_EMIT itemNotifierActiveChanged();
}

void NotifierController::reloadAfterReconnect() {
    qCInfo(lcNotifier) << "The broker connection is back: reloading the followed channels and the feed";
    reloadListsAndFeed();
}

void NotifierController::reloadListsAndFeed() {
    // The lists stay shown until their first pages are back.
    m_internalChannelPages->reload();
    m_publicChannelPages->reload();
    if (m_activeChannelID)
        Q_EMIT feedReloadNeeded();
}

void NotifierController::updateActiveChannelID(std::optional<qint64> channelId) {
    m_activeChannelID = channelId;
    Q_EMIT activeChannelChanged();
}

QCoro::Task<PageResult<Subscribe>> NotifierController::_fetchPagePublicChannel(int pageKey) {
    qCInfo(lcNotifier) << "Fetching data public channel notifier...";
    return fetchPage(ChannelType::Public, pageKey);
}

QCoro::Task<PageResult<Subscribe>> NotifierController::_fetchPageInternalChannel(int pageKey) {
    qCInfo(lcNotifier) << "Fetching data internal channel notifier...";
    return fetchPage(ChannelType::Internal, pageKey);
}

QCoro::Task<PageResult<Subscribe>> NotifierController::fetchPage(qint64 channelTypeId, int pageKey) {
    QPointer<NotifierController> self(this);
    const int page = PagedListModel::pageNumber(pageKey, kPageSize);
    if (stompForegroundClient().state() != StompClient::State::Connected)
        m_fetchedUnsubscribed = true;
    PageResult<Subscribe> result;
    std::optional<qint64> total;
    const std::optional<qint64> userId = SignInController::signedInUserId();
    Registry &registry = Registry::global();
    if (!userId) {
        result = PageResult<Subscribe>::failure(QStringLiteral("nobody is signed in"));
    } else if (!registry.isRegistered<NotifierProvider>()) {
        result =
            PageResult<Subscribe>::failure(QStringLiteral("the followed-channel service is not available"));
    } else {
        // The task is made before it is awaited, and no co_await sits in a try block: GCC 12 mishandles
        // the temporaries of both.
        auto request = registry.find<NotifierProvider>()->getSubscribeChannelData(*userId, channelTypeId,
                                                                                  m_searchText, page);
        const auto items = co_await std::move(request);
        if (!items.ok()) {
            result = PageResult<Subscribe>::failure(items.error);
        } else {
            result = PageResult<Subscribe>::fromFetched(items.value, pageKey, kPageSize);
            total = items.total;
        }
    }
    if (result.kind == PageResult<Subscribe>::Failure)
        qCWarning(lcNotifier).noquote() << "Followed channels, page" << page << "failed:" << result.error;
    // The total and the section's state belong to the answer the list keeps: an answer dropped as
    // stale (a search typed meanwhile) changes neither.
    result.onLanded = [self, channelTypeId, total, ok = result.kind != PageResult<Subscribe>::Failure] {
        if (!self)
            return;
        if (ok)
            self->setTotalCount(channelTypeId, total);
        PagedList<Subscribe> &list = self->pagesFor(channelTypeId);
        self->clearOpenChannelBadge(list);
        self->takeOpenChannelCount(list);
        // The section opens after a load that brought entries and closes after one that brought none.
        const bool hasEntries = list.hasItemList() && !list.items().isEmpty();
        if (channelTypeId == ChannelType::Public)
            self->setPublicSectionExpanded(hasEntries);
        else
            self->setInternalSectionExpanded(hasEntries);
    };
    co_return result;
}

QCoro::Task<> NotifierController::onTapNotifierChannel(std::shared_ptr<Subscribe> item, int index) {
    Q_UNUSED(index) // positions move while the channel being left is settled: the channel id decides
    qCInfo(lcNotifier) << "On tap notifier channel...";
    if (!item)
        co_return;
    // Opens run one at a time and the last one asked for wins: an open that comes while another waits
    // for its read report only replaces the target, so the channel being left is reported once.
    m_openTarget = std::move(item);
    if (m_opening)
        co_return;
    m_opening = true;
    QPointer<NotifierController> self(this);
    // The channel being left is settled first, while the active fields still describe it.
    if (m_feedPages && m_activeChannelID && !m_feedPages->items().isEmpty()) {
        const std::shared_ptr<Message> newest = m_feedPages->items().constFirst();
        if (newest) {
            auto reset = resetUnreadMessage(*newest);
            co_await std::move(reset);
        }
        if (!self)
            co_return;
    }
    m_opening = false;
    const std::shared_ptr<Subscribe> target = std::exchange(m_openTarget, nullptr);
    if (!target)
        co_return; // the user went back meanwhile
    m_itemNotifierActive = target;
    m_activeChannelID = target->channelId;
    m_activeChannelName = target->channelName;
    m_activeChannelTopic = target->channelTopic;
    m_activeChannelTypeId = target->channelTypeId;
    m_activeLastReadMessageId = target->lastReadMessageId;
    PagedList<Subscribe> &list = pagesFor(target->channelTypeId);
    if (const std::shared_ptr<Subscribe> entry = findEntry(list, target->channelId)) {
        entry->lastReadMessageId = target->lastReadMessageId;
        entry->unreadCount = 0;
        // The other rows follow the active channel by their own binding.
        list.notifyItem(entry, PagedList<Subscribe>::rolesOf({"lastReadMessageId", "unreadCount"}));
    }
    if (target->channelId)
        removeNotificationGroup(QString::number(*target->channelId));
    // The feed drops the channel it showed before the views learn of the new one: the feed view
    // built by the first open then asks for the first page itself, and only once.
    Q_EMIT channelOpened();
    Q_EMIT activeChannelChanged();
    Q_EMIT itemNotifierActiveChanged();
    showUnreadInTray();
}

std::shared_ptr<Subscribe> NotifierController::findEntry(const PagedList<Subscribe> &list,
                                                         std::optional<qint64> channelId) {
    if (!channelId)
        return nullptr;
    for (const auto &entry : list.items())
        if (entry && entry->channelId == channelId)
            return entry;
    return nullptr;
}

void NotifierController::tapChannel(qint64 channelId) {
    for (PagedList<Subscribe> *list : {m_internalChannelPages, m_publicChannelPages}) {
        if (std::shared_ptr<Subscribe> entry = findEntry(*list, channelId)) {
            onTapNotifierChannel(entry, int(list->items().indexOf(entry)));
            return;
        }
    }
    qCWarning(lcNotifier) << "A tapped channel is no longer in the followed lists:" << channelId;
}

void NotifierController::cancelPendingOpen() {
    m_openTarget.reset();
}

void NotifierController::closeOpenChannel() {
    updateActiveChannelID(std::nullopt);
    // The rows mark the open channel by their own binding: they read it again.
    m_internalChannelPages->notifyListeners();
    m_publicChannelPages->notifyListeners();
}

void NotifierController::forgetChannel(qint64 channelId, std::optional<qint64> channelTypeId) {
    PagedList<Subscribe> &list = pagesFor(channelTypeId);
    if (list.hasItemList())
        list.removeWhere([&](const Subscribe &s) { return s.channelId == channelId; });
    if (m_activeChannelID == channelId) {
        cancelPendingOpen();
        closeOpenChannel();
    }
    if (channelTypeId == ChannelType::Public || channelTypeId == ChannelType::Internal) {
        const std::optional<qint64> total =
            channelTypeId == ChannelType::Public ? m_totalPublic : m_totalInternal;
        setTotalCount(*channelTypeId, qMax<qint64>(0, total.value_or(1) - 1));
    }
}

void NotifierController::loseChannel(std::optional<qint64> channelId, std::optional<qint64> channelTypeId) {
    // Only the channel the user lost closes, when it is the open one: another open channel stays, and
    // no read report goes out for a channel the user no longer belongs to.
    if (channelId && m_activeChannelID == channelId)
        updateActiveChannelID(std::nullopt);
    if (channelTypeId == ChannelType::Public || channelTypeId == ChannelType::Internal)
        pagesFor(channelTypeId).refresh();
    else
        refreshBoth();
}

void NotifierController::applySubscriberCount(qint64 channelId, qint64 count) {
    for (PagedList<Subscribe> *list : {m_publicChannelPages, m_internalChannelPages}) {
        if (const std::shared_ptr<Subscribe> entry = findEntry(*list, channelId)) {
            entry->subscribeCount = count;
            list->notifyItem(entry, PagedList<Subscribe>::rolesOf({"subscribeCount"}));
            break;
        }
    }
    if (m_activeChannelID == channelId) {
        if (m_itemNotifierActive)
            m_itemNotifierActive->subscribeCount = count;
        Q_EMIT itemNotifierActiveChanged();
    }
}

void NotifierController::setActiveChannelID(qint64 channelId, qint64 channelTypeId) {
    qCInfo(lcNotifier) << "Set active channel id...";
    PagedList<Subscribe> &list = pagesFor(channelTypeId);
    if (!list.hasItemList())
        return;
    if (std::shared_ptr<Subscribe> entry = findEntry(list, channelId)) {
        onTapNotifierChannel(entry, int(list.items().indexOf(entry)));
        return;
    }
    list.refresh();
}

QCoro::Task<> NotifierController::openLinkedChannel(qint64 channelId, qint64 channelTypeId) {
    QPointer<NotifierController> self(this);
    // The lists show what a search lets through: the link's channel is looked for in all of them.
    if (!m_searchText.isEmpty()) {
        setSearchText(QString());
        refreshBoth();
    }
    bool unknown = false; // the list could not be read to its end
    for (int page = 0; page <= kLinkPages; ++page) {
        PagedList<Subscribe> &list = pagesFor(channelTypeId);
        if (const std::shared_ptr<Subscribe> entry = findEntry(list, channelId)) {
            onTapNotifierChannel(entry, int(list.items().indexOf(entry)));
            co_return;
        }
        const PagedListModel::Status status = list.status();
        unknown = status != PagedListModel::Completed && status != PagedListModel::Empty;
        if (!unknown || status == PagedListModel::FirstPageError || status == PagedListModel::NextPageError)
            break;
        if (!list.isLoading())
            list.loadNextPage();
        const auto landed = co_await qCoro(&list, &PagedListModel::statusChanged, std::chrono::seconds(15));
        if (!self)
            co_return;
        if (!landed)
            break; // the backend does not answer
    }
    if (unknown) {
        qCWarning(lcNotifier) << "A linked channel could not be looked for: the followed list did not load";
        OverlayService::global().snackbar(QStringLiteral("เปิดลิงก์ไม่สำเร็จ"),
                                          QStringLiteral("โหลดรายการกลุ่มที่ติดตามไม่สำเร็จ กรุณาลองอีกครั้ง"),
                                          SnackbarStyle::failure());
        co_return;
    }
    qCInfo(lcNotifier) << "A linked channel is not among the followed ones:" << channelId;
    OverlayService::global().snackbar(QStringLiteral("ไม่พบกลุ่มนี้ในรายการที่ติดตาม"),
                                      QStringLiteral("ลิงก์นี้เปิดกลุ่มที่คุณยังไม่ได้ติดตาม ค้นหาและติดตามได้ที่หน้ากลุ่มข่าวสาร"),
                                      SnackbarStyle::failure());
}

bool NotifierController::openNextUnreadChannel() {
    // Screen order: the internal section above the public one.
    QList<std::pair<std::shared_ptr<Subscribe>, int>> order;
    for (PagedList<Subscribe> *list : {m_internalChannelPages, m_publicChannelPages})
        for (int i = 0; i < list->items().size(); ++i)
            order.append({list->items().at(i), i});
    if (order.isEmpty())
        return false;
    int start = 0;
    for (int i = 0; i < order.size(); ++i)
        if (m_activeChannelID && order[i].first && order[i].first->channelId == m_activeChannelID)
            start = i + 1;
    for (int step = 0; step < order.size(); ++step) {
        const auto &[item, index] = order[(start + step) % order.size()];
        if (item && item->unreadCount.value_or(0) > 0 && item->channelId != m_activeChannelID &&
            !(item->channelId &&
              NotificationSettings::global().channelLevel(*item->channelId) == ChannelLevel::Muted)) {
            onTapNotifierChannel(item, index);
            return true;
        }
    }
    return false;
}

QString NotifierController::channelLevel(qint64 channelId) const {
    return NotificationSettings::levelName(NotificationSettings::global().channelLevel(channelId));
}

bool NotifierController::setChannelLevel(qint64 channelId, const QString &level) {
    const ChannelLevel chosen = NotificationSettings::levelNamed(level);
    if (NotificationSettings::levelName(chosen) != level)
        return false; // not a level
    if (NotificationSettings::global().setChannelLevel(channelId, chosen))
        return true;
    OverlayService::global().snackbar(QStringLiteral("Error"), QStringLiteral("บันทึกการตั้งค่าไม่สำเร็จ"),
                                      SnackbarStyle::failure());
    return false;
}

QCoro::Task<> NotifierController::resetUnreadMessage(Message message) {
    qCInfo(lcNotifier) << "Reset unread message controller...";
    qCInfo(lcNotifier).noquote() << QStringLiteral("Active channel id: ") + text(m_activeChannelID);
    qCInfo(lcNotifier).noquote() << QStringLiteral("Active channel type id: ") + text(m_activeChannelTypeId);
    const std::optional<qint64> userId = SignInController::signedInUserId();
    Registry &registry = Registry::global();
    if (!m_activeChannelID || !userId || !message.id || !registry.isRegistered<NotifierProvider>())
        co_return;
    QPointer<NotifierController> self(this);
    const std::optional<qint64> listType = m_activeChannelTypeId;
    // The badge goes at once, whatever the backend answers. The answer itself changes nothing: a
    // notice that came meanwhile has set a newer count and preview, which a late answer must not undo.
    std::shared_ptr<Subscribe> entry;
    if (message.channelTypeId) {
        PagedList<Subscribe> &list = pagesFor(listType);
        if ((entry = findEntry(list, message.channelId))) {
            entry->unreadCount = 0;
            // The feed's newest notice is the channel's newest unless the feed is filtered by a search.
            const bool notOlder =
                !entry->createdAt || !message.createdAt || *message.createdAt >= *entry->createdAt;
            if (notOlder) {
                entry->lastMessageId = message.id;
                entry->lastMessageContent = message.content;
            } else if (entry->lastMessageId) {
                // A filtered feed's first notice is older than the one the row shows: the position
                // read never moves back, so the channel's newest is reported, as it was shown.
                message.id = entry->lastMessageId;
                message.content = entry->lastMessageContent;
            }
            entry->lastReadMessageId = message.id;
            list.notifyItem(entry, PagedList<Subscribe>::rolesOf({"unreadCount", "lastReadMessageId",
                                                                  "lastMessageId", "lastMessageContent"}));
            showUnreadInTray();
        }
    }
    auto request = registry.find<NotifierProvider>()->patchResetUnreadMessage(
        *m_activeChannelID, *userId, *message.id, message.content.value_or(QString()));
    const bool ok = co_await std::move(request);
    qCInfo(lcNotifier).noquote()
        << QStringLiteral("is ok: %1 ").arg(ok ? QStringLiteral("true") : QStringLiteral("false"));
    if (!self || !message.channelTypeId)
        co_return;
    if (!pagesFor(listType).hasItemList()) {
        qCInfo(lcNotifier) << "The subscribes list is null";
        co_return;
    }
    qCInfo(lcNotifier).noquote() << QStringLiteral("subscription: ") +
                                        (entry ? text(entry->channelId) : QString());
    if (!entry)
        qCInfo(lcNotifier).noquote() << QStringLiteral("No subscription found for channelId ") +
                                            text(message.channelId);
}

QCoro::Task<std::optional<qint64>> NotifierController::updateUnreadCount(Message message) {
    co_return applyNotice(message);
}

std::optional<qint64> NotifierController::applyNotice(const Message &message) {
    qCInfo(lcNotifier) << "Update unread count...";
    qCInfo(lcNotifier).noquote() << QStringLiteral("channelId: ") + text(message.channelId);
    qCInfo(lcNotifier).noquote() << QStringLiteral("channelTypeId: ") + text(message.channelTypeId);
    if (!message.channelTypeId)
        return std::nullopt;
    PagedList<Subscribe> &list = pagesFor(message.channelTypeId);
    const auto items = list.itemList();
    if (!items)
        return std::nullopt;

    const auto it = std::find_if(items->begin(), items->end(), [&](const std::shared_ptr<Subscribe> &s) {
        return s && s->channelId == message.channelId;
    });
    // The author's own notice is listed, but it is nothing he has not read.
    const std::optional<qint64> me = SignInController::signedInUserId();
    const bool unread = m_activeChannelID != message.channelId && !(me && message.sender == me);
    if (it == items->end()) {
        qCInfo(lcNotifier).noquote() << QStringLiteral("No subscription found for channelId ") +
                                            text(message.channelId);
        // A channel that a search hides still counts in the tray.
        if (unread && message.channelId && m_unreadByChannel.contains(*message.channelId)) {
            ++m_unreadByChannel[*message.channelId];
            showUnreadInTray();
        }
        list.refresh();
        return std::nullopt;
    }
    const std::shared_ptr<Subscribe> entry = *it;
    if (unread)
        entry->unreadCount = entry->unreadCount.value_or(0) + 1;
    entry->lastMessageId = message.id;
    entry->lastMessageContent = message.content;
    entry->createdAt = message.createdAt;

    // Newest first; entries without a time go last, in their order.
    const auto before = [](const std::shared_ptr<Subscribe> &a, const std::shared_ptr<Subscribe> &b) {
        if (!a->createdAt || !b->createdAt)
            return a->createdAt.has_value() && !b->createdAt.has_value();
        return *a->createdAt > *b->createdAt;
    };
    // Usually the others are in order already and only this entry changes place (to the top): the
    // views move one row instead of rebuilding every row, and finding its place takes one pass over
    // the list, no copy and no sort, which matters when notices arrive by the hundred. Its place is
    // where a stable sort puts it: after the others that sort before it, and after those that tie
    // with it and stood before it.
    const int from = int(it - items->begin());
    const QList<int> changed =
        PagedList<Subscribe>::rolesOf({"unreadCount", "lastMessageId", "lastMessageContent", "createdAt"});
    if (orderHeld()) {
        // The pointer is over the list: the row changes where it stands.
        list.notifyItem(entry, changed);
        m_orderPending = true;
        return entry->unreadCount;
    }
    int to = 0;
    bool othersInOrder = true;
    const std::shared_ptr<Subscribe> *previous = nullptr;
    for (int i = 0; i < items->size(); ++i) {
        if (i == from)
            continue;
        const std::shared_ptr<Subscribe> &other = items->at(i);
        if (previous && before(other, *previous)) {
            othersInOrder = false;
            break;
        }
        previous = &other;
        if (before(other, entry) || (i < from && !before(entry, other)))
            ++to;
    }
    if (othersInOrder) {
        list.moveItem(from, to, changed);
    } else {
        QList<std::shared_ptr<Subscribe>> sorted = *items;
        std::stable_sort(sorted.begin(), sorted.end(), before);
        list.setItemList(sorted);
    }
    return entry->unreadCount;
}

void NotifierController::onSearchBox() {
    // Both lists send the one search text; they reload together, internal first as refreshBoth does.
    m_internalChannelPages->refreshAfter(kSearchDebounceMs);
    m_publicChannelPages->refreshAfter(kSearchDebounceMs);
}

void NotifierController::refreshBoth() {
    m_internalChannelPages->refresh();
    m_publicChannelPages->refresh();
}

bool NotifierController::isToShowNewMessageWidget(const std::optional<QString> &messageId) const {
    // Ids are compared as text, code unit by code unit, never as numbers.
    return messageId && m_activeLastReadMessageId && *messageId > *m_activeLastReadMessageId;
}

bool NotifierController::isToShowNewMessageWidget(const QString &messageId) const {
    return isToShowNewMessageWidget(messageId.isNull() ? std::nullopt : std::optional<QString>(messageId));
}

PagedList<Subscribe> &NotifierController::pagesFor(std::optional<qint64> channelTypeId) {
    return ChannelType::selectsPublicList(channelTypeId) ? *m_publicChannelPages : *m_internalChannelPages;
}

const PagedList<Subscribe> &NotifierController::pagesFor(std::optional<qint64> channelTypeId) const {
    return ChannelType::selectsPublicList(channelTypeId) ? *m_publicChannelPages : *m_internalChannelPages;
}

void NotifierController::setTotalCount(qint64 channelTypeId, std::optional<qint64> total) {
    (ChannelType::selectsPublicList(channelTypeId) ? m_totalPublic : m_totalInternal) = total;
    Q_EMIT totalsChanged();
}

void NotifierController::setPublicSectionExpanded(bool expanded) {
    if (m_publicExpanded == expanded)
        return;
    m_publicExpanded = expanded;
    showExpandedState();
    Q_EMIT expandedChanged();
}

void NotifierController::setInternalSectionExpanded(bool expanded) {
    if (m_internalExpanded == expanded)
        return;
    m_internalExpanded = expanded;
    showExpandedState();
    Q_EMIT expandedChanged();
}

void NotifierController::showExpandedState() {
    m_sections->setOpen(0, m_internalExpanded);
    m_sections->setOpen(1, m_publicExpanded);
}

void NotifierController::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    // A search begins: what is followed now is what the tray counts while the search hides some of it.
    if (m_searchText.trimmed().isEmpty() && !text.trimmed().isEmpty()) {
        m_unreadByChannel.clear();
        for (const PagedList<Subscribe> *list : {m_publicChannelPages, m_internalChannelPages})
            for (const auto &item : list->items())
                if (item && item->channelId)
                    m_unreadByChannel.insert(*item->channelId, item->unreadCount.value_or(0));
    }
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

QVariant NotifierController::activeChannelIDValue() const {
    return m_activeChannelID ? QVariant(*m_activeChannelID) : QVariant();
}

QVariant NotifierController::itemNotifierActiveValue() const {
    return m_itemNotifierActive ? QVariant(m_itemNotifierActive->toJson().toVariantMap()) : QVariant();
}

QVariant NotifierController::totalCountPublicValue() const {
    return m_totalPublic ? QVariant(*m_totalPublic) : QVariant();
}

QVariant NotifierController::totalCountInternalValue() const {
    return m_totalInternal ? QVariant(*m_totalInternal) : QVariant();
}
