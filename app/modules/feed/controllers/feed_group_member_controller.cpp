/*
 * Runs a channel's member list and the removal of a member by the channel's creator. Opening takes
 * a snapshot of the active channel, its creator and the signed-in user, and later requests use
 * those ids. Pages flow from the paged list through its fetcher to the provider, and a page that
 * lands passes its total on to the feed controller. A removal goes from dialog to backend to list
 * reload, checking the active channel again just before sending. This work runs in coroutines, so
 * the sheet can close while one is suspended.
 */
#include "feed_group_member_controller.h"

#include "core/registry.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/feed/providers/feed_provider.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/overlay/overlay_service.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcMemberViewBuild, "FeedGroupMemberView build")
Q_LOGGING_CATEGORY(lcMembers, "FEED GROUP MEMBER")

namespace {

NotifierController *notifier() {
    return Registry::global().findIfRegistered<NotifierController>();
}

FeedController *feed() {
    return Registry::global().findIfRegistered<FeedController>();
}

// Only a missing or null value takes the fallback; a name that is present but empty stays empty.
QString textOr(const QVariant &value, const QString &fallback) {
    return value.isNull() || !value.isValid() ? fallback : value.toString();
}

} // namespace

FeedGroupMemberController::FeedGroupMemberController(QObject *parent)
    : Controller(parent)
    , m_memberPages(new PagedList<GoogleUser>(this)) {}

// Has to run before the first page is requested, because it sets both the fetcher and the ids the
// fetcher needs. Without a notifier the channel stays unset and _fetchPage answers with a failure.
void FeedGroupMemberController::onInit() {
    if (NotifierController *notifierController = notifier()) {
        m_channelId = notifierController->activeChannelID();
        m_channelName = notifierController->activeChannelName();
        // The creator is taken only from an active item with the same channel id; otherwise it
        // stays unknown and the user gets no admin rights here.
        if (const auto &active = notifierController->itemNotifierActive();
            active && active->channelId == m_channelId)
            m_creater = active->creater;
    }
    m_me = SignInController::signedInUserId();
    // Both ids must be known: comparing the bare optionals would make an unknown creator equal to
    // nobody signed in.
    m_isAdminGroup = m_creater && m_me && *m_creater == *m_me;
    // The count heading starts from this channel's answer, never from the previous sheet's.
    if (FeedController *feedController = feed())
        feedController->setTotalUserMemberChannel(0);
    m_memberPages->setFetcher([this](int key) { return _fetchPage(key); });
    // One row per member: a removal or a join between two pages shifts the backend's later pages.
    m_memberPages->setKeyOf(&GoogleUser::listKey);
}

void FeedGroupMemberController::logBuild() const {
    qCInfo(lcMemberViewBuild).noquote()
        << QStringLiteral("isAdminGroup: ") +
               (m_isAdminGroup ? QStringLiteral("true") : QStringLiteral("false"));
    qCInfo(lcMemberViewBuild).noquote()
        << QStringLiteral("itemNotifierActive?.creater: ") +
               (m_creater ? QString::number(*m_creater) : QStringLiteral("null"));
}

void FeedGroupMemberController::onClose() {
    m_memberPages->cancelPendingRefresh();
}

QCoro::Task<PageResult<GoogleUser>> FeedGroupMemberController::_fetchPage(int pageKey) {
    qCInfo(lcMembers) << "Fetching data...";
    // Key 0 asks for page 1, key 100 for page 2.
    const int page = PagedListModel::pageNumber(pageKey, kPageSize);
    FeedProvider *provider = Registry::global().findIfRegistered<FeedProvider>();
    if (!m_channelId || !m_me || !provider)
        co_return PageResult<GoogleUser>::failure(QStringLiteral("no open channel or nobody signed in"));
    auto request = provider->getUserMemmers(*m_channelId, *m_me, page, m_searchText);
    const Fetched<GoogleUser> members = co_await std::move(request);
    if (!members.ok()) {
        qCWarning(lcMembers).noquote() << "Members, page" << page << "failed:" << members.error;
        co_return PageResult<GoogleUser>::failure(members.error);
    }
    auto result = PageResult<GoogleUser>::fromFetched(members.value, pageKey, kPageSize);
    // A missing or negative total counts as 0. The INT_MAX limit below fits the 64-bit total into
    // the int property: 3000000000 becomes 2147483647.
    const qint64 total = qMax<qint64>(0, members.total.value_or(0));
    // Only the answer that lands sets the count: a slow answer to an older search does not.
    result.onLanded = [total] {
        if (FeedController *feedController = feed())
            feedController->setTotalUserMemberChannel(int(qMin<qint64>(total, INT_MAX)));
    };
    co_return result;
}

void FeedGroupMemberController::onSearchBox() {
    m_memberPages->refreshAfter(kSearchDebounceMs);
}

// The m_channelId test matters because two empty optionals compare equal, which would make "no
// channel" look open.
bool FeedGroupMemberController::channelStillOpen() const {
    const NotifierController *notifierController = notifier();
    return m_channelId && notifierController && notifierController->activeChannelID() == m_channelId;
}

QCoro::Task<bool> FeedGroupMemberController::adminRemoveUserMember(qint64 memberId) {
    qCInfo(lcMembers) << "Removing subscribe topic...";
    FeedProvider *provider = Registry::global().findIfRegistered<FeedProvider>();
    // Checked here and not only when the button is pressed, since the channel may have changed
    // while the confirmation dialog was up.
    if (!channelStillOpen() || !provider) {
        qCWarning(lcMembers) << "The member sheet's channel is not open any more: nothing removed";
        co_return false;
    }
    auto request = provider->deleteSubscribeData(memberId, *m_channelId);
    co_return co_await std::move(request);
}

// The row is taken by value so that the coroutine keeps its own copy across suspensions.
QCoro::Task<> FeedGroupMemberController::removeMember(QVariantMap member) {
    const QVariant id = member.value(QStringLiteral("googleUserId"));
    if (!m_isAdminGroup || m_removing || id.isNull() || !id.isValid() || id.toLongLong() == m_me)
        co_return;
    const qint64 memberId = id.toLongLong();
    // Set before the first suspension, so a second press while the dialog or request is pending
    // returns at once. Both a declined and a confirmed answer reach the reset at the end.
    m_removing = true;
    // Becomes null when the controller is destroyed; test it after each co_await before touching a
    // member.
    QPointer<FeedGroupMemberController> self(this);
    QVariantMap properties;
    properties.insert(QStringLiteral("displayNameTh"), textOr(member.value(QStringLiteral("displayNameTh")),
                                                              QStringLiteral("{DisplayNameTh}")));
    properties.insert(QStringLiteral("displayNameEn"), textOr(member.value(QStringLiteral("displayNameEn")),
                                                              QStringLiteral("{DisplayNameEn}")));
    properties.insert(QStringLiteral("channelName"), m_channelName.value_or(QString()));
    auto asked =
        OverlayService::global().dialog(QStringLiteral("ConfirmRemoveChannelMemberWidget"), properties);
    const QVariant answer = co_await std::move(asked);
    if (!self)
        co_return; // the sheet closed meanwhile
    if (OverlayService::confirmed(answer)) {
        auto removal = adminRemoveUserMember(memberId);
        co_await std::move(removal);
        if (!self)
            co_return;
        // Refreshed whatever the answer: a member the backend kept stays listed.
        m_memberPages->refresh();
    }
    m_removing = false;
}

// Only stores and announces the text. The reload is started by onSearchBox, and _fetchPage reads
// the text when it runs.
void FeedGroupMemberController::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

// An unknown creator becomes an invalid QVariant, so it cannot be mistaken for an id such as 0.
QVariant FeedGroupMemberController::createrValue() const {
    return m_creater ? QVariant(*m_creater) : QVariant();
}

QVariant FeedGroupMemberController::signedInUserIdValue() const {
    return m_me ? QVariant(*m_me) : QVariant();
}
