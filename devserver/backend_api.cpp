// The backend REST calls under /api/v1, with the paths, keys and status codes the client uses.
#include "dev_server.h"

#include <QJsonArray>

using Method = QHttpServerRequest::Method;

// Registers each call as a method, a path pattern, a sign-in flag and a handler that unpacks the
// request and hands it to m_store. The flag is false just for sign-in, which has no caller yet;
// the handlers registered with true dereference c.caller and depend on it being set. Parentheses
// in a path are captures, numbered from 1. Shape checks on parameters happen here, while rights
// and existence are checked in the store.
void DevServer::addBackendRoutes() {
    const QString api = QStringLiteral("/api/v1");

    // Sign-in: the MOPH access token of the identity stand-in names the person.
    on(Method::Post, api + QStringLiteral("/sign-in-with-provider-id"), false, [this](RequestContext &c) {
        // The two names are stored as the person's display names, and the codes replace the
        // person's whole list of facilities.
        const QString accessToken = c.bodyText(QStringLiteral("accessToken"));
        const QString nameTh = c.bodyText(QStringLiteral("nameTh"));
        const QString nameEn = c.bodyText(QStringLiteral("nameEn"));
        const QStringList codes = c.bodyTextListOrNull(QStringLiteral("hospitalCode"));
        // The store would accept an empty list and leave the person with no facility, so it is
        // refused before the token is looked up.
        if (codes.isEmpty())
            throw ApiError{400, QStringLiteral("hospitalCode must list at least one code")};
        // The end of the container must be tested before the expiry is read through the iterator.
        // A token still counts in the very millisecond of its expiry, since just an earlier expiry
        // is refused.
        const auto grant = m_mophTokens.constFind(accessToken);
        if (grant == m_mophTokens.cend() || grant->expiresAtMs < BackendStore::nowMs())
            throw ApiError{401, QStringLiteral("the MOPH access token is unknown or expired")};
        // The grant holds an account id, not the numeric user id, so the person is looked up by
        // account. An unknown account and a person with an empty Provider ID get the same 403.
        const std::optional<Person> person = m_store->personByAccount(grant->accountId);
        if (!person || person->providerId.isEmpty())
            throw ApiError{403, QStringLiteral("this person has no Provider ID")};
        return Reply::from(m_store->signIn(*person, nameTh, nameEn, codes));
    });

    // Followed channels and the unread counts.
    on(Method::Get, api + QStringLiteral("/subscribes"), true, [this](RequestContext &c) {
        const qint64 type = c.queryInteger(QStringLiteral("channelTypeId"));
        // The check runs on the 64-bit value before the cast to int below, so 4294967297 is
        // refused instead of being narrowed to 1.
        if (type != 1 && type != 2)
            throw ApiError{400, QStringLiteral("query parameter channelTypeId must be 1 or 2")};
        return backendReply(c, m_store->subscribes(*c.caller, c.queryInteger(QStringLiteral("googleUserId")),
                                                   int(type), c.pageRequest(),
                                                   c.queryText(QStringLiteral("search"))));
    });
    on(Method::Patch, api + QStringLiteral("/reset-unread-message"), true, [this](RequestContext &c) {
        // Reading the values into locals fixes the order in which they are read. Function
        // arguments have no such order in C++.
        const qint64 channelId = c.queryInteger(QStringLiteral("channelId"));
        const qint64 userId = c.queryInteger(QStringLiteral("googleUserId"));
        const QString lastId = c.bodyText(QStringLiteral("lastMessageId"));
        const QString lastContent = c.bodyText(QStringLiteral("lastMessageContent"));
        const qint64 unread = c.bodyInteger(QStringLiteral("unreadCount"));
        // The client's count is stored as it is sent, not recomputed from the notices, so a
        // negative one has to stop here.
        if (unread < 0)
            throw ApiError{400, QStringLiteral("unreadCount must be 0 or more")};
        return backendReply(c,
                            m_store->resetUnread(*c.caller, channelId, userId, lastId, lastContent, unread));
    });

    // The directory, following and leaving.
    on(Method::Get, api + QStringLiteral("/subscribed-unsubscribed-channels"), true,
       [this](RequestContext &c) {
           const qint64 type = c.queryInteger(QStringLiteral("channelTypeId"));
           // Same range as for the followed channels: one directory request covers one channel
           // type, not both.
           if (type != 1 && type != 2)
               throw ApiError{400, QStringLiteral("query parameter channelTypeId must be 1 or 2")};
           return backendReply(
               c, m_store->directory(*c.caller, c.queryInteger(QStringLiteral("googleUserId")), int(type),
                                     c.pageRequest(), c.queryText(QStringLiteral("search"))));
       });
    on(Method::Post, api + QStringLiteral("/subscribes"), true, [this](RequestContext &c) {
        const qint64 userId = c.bodyInteger(QStringLiteral("googleUserId"));
        const qint64 channelId = c.bodyInteger(QStringLiteral("channelId"));
        // For a user's own id, true files a join request and false follows at once. When the
        // creator names another user, false approves that user's waiting request.
        const bool wait = c.bodyBoolean(QStringLiteral("isWaitApprove"));
        return backendReply(c, m_store->follow(*c.caller, userId, channelId, wait));
    });
    on(Method::Delete, api + QStringLiteral("/subscribes/([^/]+)/([^/]+)"), true, [this](RequestContext &c) {
        // The path gives the user first and the channel second. Both are plain qint64, so the
        // compiler would not notice a swap.
        const qint64 userId = c.captureInteger(1, QStringLiteral("googleUserId"));
        const qint64 channelId = c.captureInteger(2, QStringLiteral("channelId"));
        // Chooses between two acts on the same row: true is the creator declining a request, false
        // is the user leaving or withdrawing a request.
        const bool decline = c.queryBoolean(QStringLiteral("isDeclineApproveJoinChannel"));
        return backendReply(c, m_store->unfollow(*c.caller, userId, channelId, decline));
    });

    // Channel creation and invitations.
    on(Method::Get, api + QStringLiteral("/hospcodes"), true, [this](RequestContext &c) {
        // Lists the facilities of the user, who has to be the caller.
        return backendReply(
            c, m_store->hospcodes(*c.caller, c.queryInteger(QStringLiteral("userId")), c.pageRequest()));
    });
    on(Method::Get, api + QStringLiteral("/user-hospcodes-to-invite"), true, [this](RequestContext &c) {
        // One comma-separated text carries the codes. Empty parts are dropped below, so
        // "10001,,10002," gives two codes.
        const QString codes = c.requiredQueryText(QStringLiteral("hospcodes"));
        // Stays empty when the query has no channelId. The store then skips the membership check
        // and does not leave out people who already have a row in a channel.
        std::optional<qint64> channelId;
        if (c.hasQuery(QStringLiteral("channelId")))
            channelId = c.queryInteger(QStringLiteral("channelId"));
        return backendReply(c, m_store->usersToInvite(*c.caller, c.queryInteger(QStringLiteral("creater")),
                                                      codes.split(QLatin1Char(','), Qt::SkipEmptyParts),
                                                      c.queryText(QStringLiteral("search")), c.pageRequest(),
                                                      channelId));
    });
    on(Method::Post, api + QStringLiteral("/channels"), true, [this](RequestContext &c) {
        // Fields are copied without checks; createChannel tests name, topic, description, type and
        // codes, and requires creater to be the caller.
        BackendStore::NewChannel channel;
        channel.name = c.bodyText(QStringLiteral("channelName"));
        channel.topic = c.bodyText(QStringLiteral("channelTopic"));
        channel.description = c.bodyText(QStringLiteral("channelDesc"));
        channel.typeId = int(c.bodyInteger(QStringLiteral("channelTypeId")));
        channel.hospcodes = c.bodyTextListOrNull(QStringLiteral("hospcodes"));
        channel.receivers = c.bodyIntegerListOrNull(QStringLiteral("receivers"));
        channel.creater = c.bodyInteger(QStringLiteral("creater"));
        channel.isReqApprove = c.bodyBoolean(QStringLiteral("isReqApprove"));
        return backendReply(c, m_store->createChannel(*c.caller, channel));
    });
    on(Method::Patch, api + QStringLiteral("/channels-invite-new-user/([^/]+)"), true,
       [this](RequestContext &c) {
           const qint64 channelId = c.captureInteger(1, QStringLiteral("channelId"));
           // The key is spelled with capitals here, unlike the other body keys. The store requires
           // its value to be the caller's own id.
           const qint64 inviter = c.bodyInteger(QStringLiteral("InviterID"));
           const QList<qint64> users = c.bodyIntegerListOrNull(QStringLiteral("addNewReceivers"));
           // Without this check an empty list would succeed while inviting nobody.
           if (users.isEmpty())
               throw ApiError{400, QStringLiteral("addNewReceivers must list at least one user")};
           return backendReply(c, m_store->inviteUsers(*c.caller, channelId, inviter, users));
       });

    // The feed, the group token, the members and the channel's administration.
    on(Method::Get, api + QStringLiteral("/messages"), true, [this](RequestContext &c) {
        // messages takes the user before the channel, whereas members, further down, takes the
        // channel before the user.
        return backendReply(c, m_store->messages(*c.caller, c.queryInteger(QStringLiteral("userId")),
                                                 c.queryInteger(QStringLiteral("channelId")), c.pageRequest(),
                                                 c.queryText(QStringLiteral("search"))));
    });
    on(Method::Post, api + QStringLiteral("/group-tokens"), true, [this](RequestContext &c) {
        // The first request for a channel creates the token and answers 201; later ones return the
        // same token with 200.
        return backendReply(c, m_store->groupToken(*c.caller, c.bodyInteger(QStringLiteral("channelId"))));
    });
    on(Method::Get, api + QStringLiteral("/user-membership"), true, [this](RequestContext &c) {
        // Channel first, then user: the reverse of the order used for the feed.
        return backendReply(c, m_store->members(*c.caller, c.queryInteger(QStringLiteral("channelId")),
                                                c.queryInteger(QStringLiteral("userId")), c.pageRequest(),
                                                c.queryText(QStringLiteral("search"))));
    });
    on(Method::Delete, api + QStringLiteral("/channels/([^/]+)/([^/]+)"), true, [this](RequestContext &c) {
        // Here the path has the channel as capture 1 and the user as capture 2, the opposite of
        // the removal route that follows.
        return backendReply(c, m_store->disableChannel(*c.caller,
                                                       c.captureInteger(1, QStringLiteral("channelId")),
                                                       c.captureInteger(2, QStringLiteral("userId"))));
    });
    on(Method::Delete, api + QStringLiteral("/admin-remove-channel-member/([^/]+)/([^/]+)"), true,
       [this](RequestContext &c) {
           // Capture 1 is the member to remove, not the caller, so it is not compared with the
           // session's user for equality.
           return backendReply(c,
                               m_store->removeMember(*c.caller, c.captureInteger(1, QStringLiteral("userId")),
                                                     c.captureInteger(2, QStringLiteral("channelId"))));
       });

    // Broadcast.
    on(Method::Get, api + QStringLiteral("/subscribes-push-notify"), true, [this](RequestContext &c) {
        // Lists the channels the user created, since a notice can be posted just by a channel's
        // creator.
        return backendReply(c, m_store->pushTargets(*c.caller, c.queryInteger(QStringLiteral("userId")),
                                                    c.pageRequest(), c.queryText(QStringLiteral("search"))));
    });
    on(Method::Post, api + QStringLiteral("/push-notify-in-app"), true, [this](RequestContext &c) {
        // The request supplies three fields. A notice whose title is empty gets the channel's name
        // as title, and one with an empty image path is stored as TEXT.
        BackendStore::NewNotice notice;
        notice.content = c.bodyText(QStringLiteral("content"));
        notice.channelId = c.bodyInteger(QStringLiteral("channelId"));
        notice.sender = c.bodyInteger(QStringLiteral("sender"));
        return backendReply(c, m_store->postNotice(*c.caller, notice));
    });
}
