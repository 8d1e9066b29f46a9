#include "channel_controller.h"

#include "core/preferences.h"
#include "core/registry.h"
#include "data/channel_type.h"
#include "modules/channel/providers/channel_provider.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/alert_store/alert_box.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_client.h"
#include "services/stomp/stomp_foreground.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcChannel, "CHANNEL")

namespace {

// Looked up at each use and null when the provider is not registered, so callers have to test it.
ChannelProvider *provider() {
    return Registry::global().findIfRegistered<ChannelProvider>();
}

// Missing preferences and an unset list both give an empty list; callers cannot tell the two
// apart.
QStringList storedTopics() {
    const Preferences *preferences = Preferences::global();
    return preferences
               ? preferences->getStringList(QLatin1String(Preferences::kTopics)).value_or(QStringList())
               : QStringList();
}

QString listText(const QStringList &topics) {
    return QLatin1Char('[') + topics.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

ChannelController::ChannelController(QObject *parent)
    : Controller(parent)
    , m_public(new PagedList<Channel>(this))
    , m_internal(new PagedList<Channel>(this)) {}

void ChannelController::onInit() {
    m_directoryTab = 0;
    m_public->setFetcher([this](int key) { return _fetchData1(key); });
    m_internal->setFetcher([this](int key) { return _fetchData2(key); });
    // Follower counts come live over the broker; one sent while the connection was down is lost, so
    // a loaded directory reloads once the connection is back.
    StompClient &broker = stompForegroundClient();
    connect(&broker, &StompClient::connectionLost, this, [this] { m_brokerWasLost = true; });
    connect(&broker, &StompClient::connected, this, [this] {
        if (std::exchange(m_brokerWasLost, false))
            reloadDirectory(true);
    });
}

void ChannelController::reloadDirectory(bool loadedOnly) {
    for (PagedList<Channel> *list : {m_public, m_internal})
        if (!loadedOnly || list->hasItemList())
            list->refresh();
}

void ChannelController::onClose() {
    m_public->cancelPendingRefresh();
    m_internal->cancelPendingRefresh();
    disconnect(&stompForegroundClient(), nullptr, this, nullptr);
}

QCoro::Task<PageResult<Channel>> ChannelController::_fetchData1(int pageKey) {
    return fetchPage(ChannelType::Public, pageKey);
}

QCoro::Task<PageResult<Channel>> ChannelController::_fetchData2(int pageKey) {
    return fetchPage(ChannelType::Internal, pageKey);
}

QCoro::Task<PageResult<Channel>> ChannelController::fetchPage(qint64 channelTypeId, int pageKey) {
    // The list counts in keys and the backend in pages. The same page size has to be used here and
    // in fromFetched below, or the two would drift apart.
    const int page = PagedListModel::pageNumber(pageKey, kPageSize);
    const std::optional<qint64> userId = SignInController::signedInUserId();
    ChannelProvider *channels = provider();
    // Copied before the wait, so text typed meanwhile does not affect this request.
    const QString search = channelTypeId == ChannelType::Public ? m_publicSearch : m_internalSearch;
    PageResult<Channel> result;
    if (!userId) {
        result = PageResult<Channel>::failure(QStringLiteral("nobody is signed in"));
    } else if (!channels) {
        result = PageResult<Channel>::failure(QStringLiteral("the channel service is not available"));
    } else {
        QPointer<ChannelController> self(this);
        // Remembers how many follows had been answered when the page was requested. If this is 4
        // and a follow is answered during the wait, it gets 5 and overrides the page; an entry
        // numbered 4 or lower leaves the page's own flags as they are.
        const quint64 asked = m_followSeq;
        auto request = channels->getUnsubscribeAndSubscribeChannelsData(*userId, channelTypeId, page, search);
        const Fetched<Channel> fetched = co_await std::move(request);
        // A follow answered while this page was on its way is newer than what the page says.
        if (self && fetched.ok())
            for (const std::shared_ptr<Channel> &channel : fetched.value)
                if (const auto it = channel && channel->channelId
                                        ? self->m_followed.constFind(*channel->channelId)
                                        : self->m_followed.cend();
                    it != self->m_followed.cend() && it->seq > asked) {
                    // Both flags are replaced together because they describe one state. Null
                    // channels and channels without an id never get here: the lookup above gives
                    // them the end iterator.
                    channel->isSubscribed = it->subscribed;
                    channel->isWaitApprove = it->waitingApproval;
                }
        result = fetched.ok() ? PageResult<Channel>::fromFetched(fetched.value, pageKey, kPageSize)
                              : PageResult<Channel>::failure(fetched.error);
    }
    // All three kinds of failure meet here, so each is logged once, with its page.
    if (result.kind == PageResult<Channel>::Failure)
        qCWarning(lcChannel).noquote() << "Channel directory, page" << page << "failed:" << result.error;
    co_return result;
}

// The search text is not passed along: fetchPage reads it when the refresh runs, so it has to be
// set by then.
void ChannelController::onSearchBox1() {
    m_public->refreshAfter(kSearchDebounceMs);
}

void ChannelController::onSearchBox2() {
    m_internal->refreshAfter(kSearchDebounceMs);
}

QCoro::Task<bool> ChannelController::onPressedNewSubscribePublicGroup(std::shared_ptr<Channel> channel) {
    return follow(*m_public, ChannelType::Public, std::move(channel));
}

QCoro::Task<bool> ChannelController::onPressedNewSubscribeInternalGroup(std::shared_ptr<Channel> channel) {
    return follow(*m_internal, ChannelType::Internal, std::move(channel));
}

QCoro::QmlTask ChannelController::followFromDirectory(int channelTypeId, qint64 channelId) {
    // Any type other than public is treated as internal, here and in the choice of handler below.
    PagedList<Channel> &list = channelTypeId == ChannelType::Public ? *m_public : *m_internal;
    for (const auto &channel : list.items()) {
        // The row's id is optional; an empty one never equals the id asked for.
        if (channel && channel->channelId == channelId)
            return channelTypeId == ChannelType::Public ? onPressedNewSubscribePublicGroup(channel)
                                                        : onPressedNewSubscribeInternalGroup(channel);
    }
    qCWarning(lcChannel) << "The channel to follow is no longer in the directory:" << channelId;
    // Answers with a finished task, so the caller still gets a result to wait for. The lambda
    // captures nothing, so the coroutine needs nothing from the temporary once it has started.
    return []() -> QCoro::Task<bool> { co_return false; }();
}

QCoro::Task<bool> ChannelController::follow(PagedList<Channel> &list, qint64 channelTypeId,
                                            std::shared_ptr<Channel> channel) {
    if (!channel || !channel->channelId)
        co_return false;
    // Missing flags count as false. Only a channel that is subscribed and not waiting for approval
    // stops here.
    if (channel->isSubscribed.value_or(false) && !channel->isWaitApprove.value_or(false))
        co_return false; // followed already: the button does nothing
    QPointer<ChannelController> self(this);
    // The list is watched separately from the controller. The channel itself needs no such watch,
    // as the shared pointer held by this coroutine keeps it alive.
    QPointer<PagedList<Channel>> rows(&list);
    const qint64 channelId = *channel->channelId;
    if (m_following.contains(channelId))
        co_return false; // this channel's follow is on its way: one request per press
    // Entered before the first wait, so a second press finds it. It is removed again on success
    // and on failure alike, which lets the user retry.
    m_following.insert(channelId);
    // Read once before the wait: the whole follow then keeps to one path, even if the channel's
    // flags change meanwhile.
    const bool needsApproval = channel->isReqApprove.value_or(false);
    auto request =
        addNewSubscribeChannel(channelId, channel->channelTopic.value_or(QString()), needsApproval);
    const bool ok = co_await std::move(request);
    if (self)
        m_following.remove(channelId);
    if (!ok)
        co_return false; // the error dialog has told the user; nothing changes here
    if (!needsApproval) {
        // An invitation the user had is now accepted; without one nothing is recorded.
        if (AlertBox *box = boxAlerts())
            box->acceptInvitation(SignInController::signedInUserId(), channelId);
    }
    if (needsApproval) {
        // A request for approval leaves isSubscribed as it was, since the user does not follow the
        // channel yet.
        channel->isWaitApprove = true;
    } else {
        channel->isSubscribed = true;
        channel->isWaitApprove = false;
    }
    // The backend has accepted the follow, so the answer is true even though the controller, and
    // with it the updates below, is gone.
    if (!self)
        co_return true;
    // The counter is raised before it is stored, which puts this entry above the number noted by
    // any page still on its way.
    m_followed.insert(channelId, {++m_followSeq, channel->isSubscribed.value_or(false), needsApproval});
    // The row shown now, which a refresh meanwhile may have replaced, says what the follow did.
    if (rows)
        for (const std::shared_ptr<Channel> &row : rows->items())
            if (row && row->channelId == channelId) {
                // The row may be the very object changed above or a newer copy from a refresh;
                // copying the flags is right in both cases.
                row->isSubscribed = channel->isSubscribed;
                row->isWaitApprove = channel->isWaitApprove;
                rows->notifyItem(row);
            }
    if (!needsApproval) {
        // The new topic is subscribed (on the live connection when there is one), then the followed
        // list reloads.
        refreshNewSubscribeWebSocket();
        // Comes after the topics have been sent to the connection; only the followed list of this
        // channel type reloads.
        if (NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>())
            notifier->reloadFollowed(channelTypeId);
    }
    co_return true;
}

QCoro::Task<bool> ChannelController::addNewSubscribeChannel(qint64 channelId, QString topic,
                                                            bool isWaitApprove) {
    qCInfo(lcChannel) << "Adding new subscribe data...";
    const std::optional<qint64> userId = SignInController::signedInUserId();
    ChannelProvider *channels = provider();
    if (!userId || !channels)
        co_return false;
    auto request = channels->addNewSubscribeData(*userId, channelId, isWaitApprove);
    const bool ok = co_await std::move(request);
    if (!ok)
        co_return false;
    // While approval is pending no topic is stored, so the connection is not asked to subscribe to
    // a channel the user may not read yet.
    if (isWaitApprove) {
        OverlayService::global().snackbar(QStringLiteral("Request Sent"),
                                          QStringLiteral("Your request has been sent to the channel's admin "
                                                         "for approval."),
                                          SnackbarStyle::success());
        co_return true;
    }
    Preferences *preferences = Preferences::global();
    // A topic already in the list is not added twice, and the follow still counts as done.
    if (storedTopics().contains(topic)) {
        qCInfo(lcChannel).noquote() << QStringLiteral("Channel topic already exists: ") + topic;
    } else if (preferences) {
        // A failed write is only logged: the backend already holds the subscription, so the answer
        // stays true.
        if (!preferences->addTopic(topic))
            qCWarning(lcChannel).noquote() << "The topics list could not be stored";
        qCInfo(lcChannel).noquote() << QStringLiteral("Channel topic added: ") + topic;
        qCInfo(lcChannel).noquote() << QStringLiteral("Prefs topics after added: ") +
                                           listText(storedTopics());
    }
    co_return true;
}

// The stored topics change only after the backend has agreed, so a failed call leaves them as they
// were.
QCoro::Task<bool> ChannelController::removeSubscribeChannel(qint64 channelId, QString topic) {
    qCInfo(lcChannel) << "Removing subscribe topic...";
    const std::optional<qint64> userId = SignInController::signedInUserId();
    ChannelProvider *channels = provider();
    if (!userId || !channels)
        co_return false;
    QPointer<ChannelController> self(this);
    auto request = channels->deleteSubscribeData(*userId, channelId, false);
    const bool ok = co_await std::move(request);
    if (!ok)
        co_return false;
    if (storedTopics().contains(topic)) {
        if (Preferences *preferences = Preferences::global();
            !preferences || !preferences->removeTopic(topic))
            qCWarning(lcChannel).noquote() << "The topics list could not be stored";
        qCInfo(lcChannel).noquote() << QStringLiteral("Channel topic removed: ") + topic;
        qCInfo(lcChannel).noquote() << QStringLiteral("Prefs topics after removal: ") +
                                           listText(storedTopics());
    } else {
        qCInfo(lcChannel).noquote() << QStringLiteral("Channel topic not found: ") + topic;
    }
    // Needs the shortened list, hence its place after the removal. It also runs when the topic was
    // not stored.
    if (self)
        refreshNewSubscribeWebSocket();
    co_return true;
}

// Sends the whole stored list rather than a single change, so callers must update the preferences
// first.
void ChannelController::refreshNewSubscribeWebSocket() {
    qCInfo(lcChannel) << "Refreshing subscribe mqtt...";
    if (!SignInController::signedInUserId())
        return;
    // The topics change on the live connection. When there is none yet, notices sent until it is
    // there never reach this client: the followed lists and the open feed load again once it is.
    if (stompWebSocketActivateForeground(storedTopics()))
        return;
    if (NotifierController *notifier = Registry::global().findIfRegistered<NotifierController>())
        notifier->reloadWhenBrokerConnects();
}

void ChannelController::setDirectoryTabs(int tab) {
    // The directory has two tabs, 0 and 1; any other number is ignored without a signal.
    if (m_directoryTab == tab || tab < 0 || tab > 1)
        return;
    m_directoryTab = tab;
    Q_EMIT directoryTabsChanged();
}

// Only keeps the text; onSearchBox1 is what starts the search. The signal is shared with the
// internal box, so its listeners hear changes of both.
void ChannelController::setPublicSearchText(const QString &text) {
    if (m_publicSearch == text)
        return;
    m_publicSearch = text;
    Q_EMIT searchTextChanged();
}

void ChannelController::setInternalSearchText(const QString &text) {
    if (m_internalSearch == text)
        return;
    m_internalSearch = text;
    Q_EMIT searchTextChanged();
}
