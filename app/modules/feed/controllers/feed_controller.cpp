#include "feed_controller.h"

#include "core/logging.h"
#include "core/registry.h"
#include "core/thai_date.h"
#include "data/channel_type.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/feed/providers/feed_provider.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/desktop/channel_link.h"
#include "services/notices/notice_stream.h"
#include "services/overlay/overlay_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcFeed, "FEED")

namespace {

NotifierController *notifier() {
    return Registry::global().findIfRegistered<NotifierController>();
}

FeedProvider *provider() {
    return Registry::global().findIfRegistered<FeedProvider>();
}

} // namespace

FeedController::FeedController(QObject *parent)
    : Controller(parent)
    , m_messagePages(new PagedList<Message>(this)) {
    // A row's date chip: the day of the notice below it when that notice is of an earlier local day
    // (as the chip shows it, "5 ม.ค. 2568"), empty otherwise and below the last notice. A role of
    // its own, told to the rows whose neighbour changed: every row in view asking on every notice
    // that arrives made a script object each time.
    m_messagePages->setNeighbourRole("dayBelow", [](const Message &notice, const Message *below) -> QVariant {
        if (!below || !below->createdAt || !isToShowDateFeedWidget(notice.createdAt, below->createdAt))
            return QString();
        return formatThaiDateShowOnlyDate(below->createdAt->dateTime());
    });
}

void FeedController::onInit() {
    qCInfo(lcFeed) << "FeedController onInit";
    m_messagePages->setFetcher([this](int key) { return _fetchPage(key); });
    // One row per notice: a notice inserted live may come again in the page being loaded, and every
    // live insertion shifts the backend's later pages by one.
    m_messagePages->setKeyOf([](const Message &message) { return message.id; });
    // The followed channels decide which feed is open; the feed follows them, never the reverse.
    if (NotifierController *notifierController = notifier()) {
        notifierController->setFeedPages(m_messagePages);
        connect(notifierController, &NotifierController::channelOpened, this,
                [this] { refreshFeedWhenTapChannelToRead(); });
        connect(notifierController, &NotifierController::feedReloadNeeded, this,
                [this] { m_messagePages->reload(); }); // the notices stay shown meanwhile
    }
    // A notice of the open channel goes to the top of its feed as it arrives.
    NoticeStream::global().subscribe(NoticeStream::Stage::OpenFeed, this, [this](NoticeEvent &event) {
        const NotifierController *notifierController = notifier();
        if (!event.message.channelId || !notifierController ||
            notifierController->activeChannelID() != event.message.channelId)
            return;
        if (m_messagePages->insert(0, std::make_shared<Message>(event.message)))
            qCInfo(lcStomp).noquote() << QStringLiteral("Add new message to the top of the list [%1] ")
                                             .arg(*event.message.channelId);
        else
            qCInfo(lcStomp) << "The open feed already shows this notice";
    });
}

void FeedController::onClose() {
    NoticeStream::global().unsubscribe(this);
    m_messagePages->cancelPendingRefresh();
    // With notices loaded, the open channel is left as the back button leaves it. The reset goes out
    // on its own: the request copies what it needs, and the followed-channel controller checks that
    // it still exists when the answer comes.
    if (!m_messagePages->items().isEmpty() && m_messagePages->items().constFirst())
        feedViewGetBack();
}

QCoro::Task<PageResult<Message>> FeedController::_fetchPage(int pageKey) {
    qCInfo(lcFeed) << "Fetching data...";
    NotifierController *notifierController = notifier();
    if (!notifierController || !notifierController->activeChannelID())
        co_return PageResult<Message>::nothing();
    const int page = PagedListModel::pageNumber(pageKey, kPageSize);
    const qint64 channelId = *notifierController->activeChannelID();
    const std::optional<qint64> userId = SignInController::signedInUserId();
    FeedProvider *feedProvider = provider();
    PageResult<Message> result;
    if (!userId) {
        result = PageResult<Message>::failure(QStringLiteral("nobody is signed in"));
    } else if (!feedProvider) {
        result = PageResult<Message>::failure(QStringLiteral("the feed service is not available"));
    } else {
        auto request = feedProvider->getMessageData(channelId, *userId, page, m_searchText);
        const Fetched<Message> messages = co_await std::move(request);
        result = messages.ok() ? PageResult<Message>::fromFetched(messages.value, pageKey, kPageSize)
                               : PageResult<Message>::failure(messages.error);
    }
    if (result.kind == PageResult<Message>::Failure)
        qCWarning(lcFeed).noquote() << "Notices, page" << page << "failed:" << result.error;
    co_return result;
}

QCoro::Task<> FeedController::refreshFeedWhenTapChannelToRead() {
    m_messagePages->refresh();
    Q_EMIT scrollToTop();
    co_return;
}

void FeedController::feedViewGetBack() {
    NotifierController *notifierController = notifier();
    if (!notifierController)
        return;
    notifierController->cancelPendingOpen();
    if (!m_messagePages->items().isEmpty() && m_messagePages->items().constFirst())
        notifierController->resetUnreadMessage(*m_messagePages->items().constFirst()); // not waited for
    notifierController->closeOpenChannel();
}

void FeedController::onSearchBox() {
    m_messagePages->refreshAfter(kSearchDebounceMs);
}

void FeedController::clearSearch() {
    setIsShowSearchBox(false);
    setSearchText(QString());
    m_messagePages->refresh(); // and no reload waits for the pause any more
}

void FeedController::copyChannelLink() {
    const NotifierController *notifierController = notifier();
    if (!notifierController || !notifierController->activeChannelID() ||
        !notifierController->activeChannelTypeId())
        return;
    const ChannelLink link{*notifierController->activeChannelID(),
                           *notifierController->activeChannelTypeId()};
    QGuiApplication::clipboard()->setText(link.text());
    OverlayService::global().snackbar(QStringLiteral("Success"), QStringLiteral("คัดลอกลิงก์ของกลุ่มสำเร็จ"),
                                      SnackbarStyle::success());
}

QCoro::Task<> FeedController::copyGroupToken() {
    qCInfo(lcFeed) << "Copy group token...";
    if (m_isCopyingToken)
        co_return;
    NotifierController *notifierController = notifier();
    FeedProvider *feedProvider = provider();
    if (!notifierController || !notifierController->activeChannelID() || !feedProvider)
        co_return;
    m_isCopyingToken = true;
    QPointer<FeedController> self(this);
    auto request = feedProvider->getGroupTokenData(*notifierController->activeChannelID());
    const std::optional<Token> token = co_await std::move(request);
    if (token && token->token && !token->token->isEmpty()) {
        QGuiApplication::clipboard()->setText(*token->token);
        OverlayService::global().snackbar(QStringLiteral("Success"), QStringLiteral("คัดลอก Token สำเร็จ"),
                                          SnackbarStyle::success());
    } else {
        // A failed request says so and leaves the clipboard as the user had it.
        OverlayService::global().snackbar(QStringLiteral("Error"), QStringLiteral("คัดลอก Token ไม่สำเร็จ"),
                                          SnackbarStyle::failure());
    }
    if (self)
        m_isCopyingToken = false;
}

QCoro::Task<bool> FeedController::romoveChannelGroup() {
    NotifierController *notifierController = notifier();
    const std::optional<qint64> channelId =
        notifierController ? notifierController->activeChannelID() : std::nullopt;
    qCInfo(lcFeed).noquote() << QStringLiteral("Remove channel group [channeleID:%1] ... ")
                                    .arg(channelId ? QString::number(*channelId) : QStringLiteral("null"));
    const std::optional<qint64> userId = SignInController::signedInUserId();
    FeedProvider *feedProvider = provider();
    if (!channelId || !userId || !feedProvider)
        co_return false;
    auto request = feedProvider->deleteChannelData(*channelId, *userId);
    const bool closed = co_await std::move(request);
    if (closed)
        leaveWithoutReport(*channelId);
    co_return closed;
}

void FeedController::leaveWithoutReport(qint64 channelId) {
    NotifierController *notifierController = notifier();
    if (!notifierController || notifierController->activeChannelID() != channelId)
        return; // another channel is open by now (or none): it stays
    notifierController->cancelPendingOpen();
    notifierController->closeOpenChannel();
}

namespace {

/// The open channel's id, topic, type and name; none unless the first three are known.
struct OpenChannel {
    qint64 id = 0;
    QString topic;
    qint64 typeId = 0;
    QString name;
};

std::optional<OpenChannel> openChannel() {
    const NotifierController *n = notifier();
    if (!n || !n->activeChannelID() || !n->activeChannelTopic() || !n->activeChannelTypeId())
        return std::nullopt;
    return OpenChannel{*n->activeChannelID(), *n->activeChannelTopic(), *n->activeChannelTypeId(),
                       n->activeChannelName().value_or(QString())};
}

/// Asks the question @p dialog about the open channel; answers that channel when the user confirmed
/// and it is still the open one, nothing otherwise (no channel open: not asked at all).
QCoro::Task<std::optional<OpenChannel>> confirmedOpenChannel(QString dialog) {
    const std::optional<OpenChannel> open = openChannel();
    if (!open)
        co_return std::nullopt;
    auto asked = OverlayService::global().dialog(dialog, {{QStringLiteral("channelName"), open->name}});
    const QVariant answer = co_await std::move(asked);
    const NotifierController *n = notifier();
    if (!OverlayService::confirmed(answer) || !n || n->activeChannelID() != open->id)
        co_return std::nullopt;
    co_return open;
}

void refreshDirectory() {
    if (auto *channels = Registry::global().findIfRegistered<ChannelController>())
        channels->reloadDirectory();
}

} // namespace

void FeedController::setAdministering(bool administering) {
    if (m_isAdministering == administering)
        return;
    m_isAdministering = administering;
    Q_EMIT isAdministeringChanged();
}

QCoro::Task<bool> FeedController::disableChannel() {
    if (m_isAdministering)
        co_return false;
    setAdministering(true);
    QPointer<FeedController> self(this);
    auto asking = confirmedOpenChannel(QStringLiteral("ConfirmRemoveChannelWidget"));
    const std::optional<OpenChannel> open = co_await std::move(asking);
    bool closed = false;
    if (self && open) {
        auto closing = romoveChannelGroup();
        closed = co_await std::move(closing);
    }
    if (!self)
        co_return false;
    setAdministering(false);
    if (!closed)
        co_return false; // not asked, not confirmed, or refused (its error dialog has told the user)
    refreshDirectory();
    if (NotifierController *notifierController = notifier())
        notifierController->reloadFollowed();
    co_return true;
}

QCoro::Task<bool> FeedController::leaveChannel() {
    if (m_isAdministering)
        co_return false;
    setAdministering(true);
    QPointer<FeedController> self(this);
    auto asking = confirmedOpenChannel(QStringLiteral("ConfirmUnsubscribeChannelWidget"));
    const std::optional<OpenChannel> open = co_await std::move(asking);
    auto *channels = Registry::global().findIfRegistered<ChannelController>();
    bool left = false;
    if (self && open && channels) {
        auto leaving = channels->removeSubscribeChannel(open->id, open->topic);
        left = co_await std::move(leaving);
    }
    if (!self)
        co_return false;
    setAdministering(false);
    NotifierController *notifierController = notifier();
    if (!left || !notifierController)
        co_return left;
    notifierController->forgetChannel(open->id, open->typeId);
    refreshDirectory();
    co_return true;
}

void FeedController::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

void FeedController::setIsShowSearchBox(bool show) {
    if (m_isShowSearchBox == show)
        return;
    m_isShowSearchBox = show;
    Q_EMIT isShowSearchBoxChanged();
}

void FeedController::setTotalUserMemberChannel(int total) {
    if (m_totalUserMemberChannel == total)
        return;
    m_totalUserMemberChannel = total;
    Q_EMIT totalUserMemberChannelChanged();
}
