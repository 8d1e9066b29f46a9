/*
 * Turns the feed's operations into backend requests and their answers into typed results. Each
 * method builds its request, awaits the response, checks the status and logs a failure before
 * reporting it in its return value. List reads carry the error text back to the caller, the token
 * read gives an empty optional, and the deletions give false. No state is kept here between calls,
 * so the ids, page and search text come from the caller each time.
 */
#include "feed_provider.h"

#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFeedProvider, "FEED PROVIDER")

FeedProvider::FeedProvider(QObject *parent)
    : BaseServiceApi(parent) {}

QCoro::Task<Fetched<Message>> FeedProvider::getMessageData(qint64 channelId, qint64 userId, int page,
                                                           QString search) const {
    // Built apart from the co_await: GCC 12 mishandles braced lists and temporaries inside one.
    QList<QPair<QString, QString>> query;
    query.append({QStringLiteral("userId"), QString::number(userId)});
    query.append({QStringLiteral("channelId"), QString::number(channelId)});
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("pageSize"), QString::number(kPageSize)});
    // Sent even when empty, so an unfiltered list uses the same query shape.
    query.append({QStringLiteral("search"), search});
    auto request = send(ApiRequest::get(QStringLiteral("/messages"), query));
    const ApiResponse response = co_await std::move(request);
    // Only status 200 counts; another success code would also be returned as a failure.
    if (!response.hasStatus(200)) {
        qCWarning(lcFeedProvider).noquote() << QStringLiteral("Error: ") + response.statusText;
        co_return Fetched<Message>::failure(QStringLiteral("Error: ") + response.statusText);
    }
    co_return Fetched<Message>::read(response.data());
}

QCoro::Task<std::optional<Token>> FeedProvider::getGroupTokenData(qint64 channelId) const {
    QJsonObject body;
    body.insert(QStringLiteral("channelId"), channelId);
    auto request = send(ApiRequest::post(QStringLiteral("/group-tokens"), QJsonValue(body)));
    const ApiResponse response = co_await std::move(request);
    // Accepts any status that isSuccess approves, but the body must also be a JSON object before
    // it can be parsed as a token.
    if (!response.isSuccess() || !response.data().isObject()) {
        qCWarning(lcFeedProvider).noquote() << QStringLiteral("Error: ") + response.statusText;
        co_return std::nullopt;
    }
    std::optional<Token> token;
    // A record that cannot be read throws before the assignment completes, so token stays empty
    // and the caller sees the same result as for a failed request.
    try {
        token = Token::fromJson(response.data().toObject());
    } catch (const RecordError &e) {
        qCWarning(lcFeedProvider).noquote() << QStringLiteral("Error: ") + e.message();
    }
    co_return token;
}

QCoro::Task<bool> FeedProvider::deleteChannelData(qint64 channelId, qint64 userId) const {
    // Channel first, then user: channel 12 and user 7 give "/channels/12/7".
    const QString path = QStringLiteral("/channels/%1/%2").arg(channelId).arg(userId);
    // The lambda holds its own copy of the path, so it does not depend on this frame's variable
    // when it builds the request.
    auto request = call([path] { return ApiRequest::del(path); });
    const ApiResponse response = co_await std::move(request);
    qCInfo(lcFeedProvider).noquote() << QStringLiteral("Response: ") + response.statusText;
    if (!response.hasStatus(200)) {
        qCWarning(lcFeedProvider).noquote() << QStringLiteral("Error: ") + response.statusText;
        co_return false;
    }
    co_return true;
}

QCoro::Task<Fetched<GoogleUser>> FeedProvider::getUserMemmers(qint64 channelId, qint64 userId, int page,
                                                              QString search) const {
    QList<QPair<QString, QString>> query;
    query.append({QStringLiteral("channelId"), QString::number(channelId)});
    query.append({QStringLiteral("userId"), QString::number(userId)});
    query.append({QStringLiteral("page"), QString::number(page)});
    // The member controller derives the page number from its own page size. The two sizes must
    // stay equal, or pages would overlap or skip members.
    query.append({QStringLiteral("pageSize"), QString::number(kPageSize)});
    query.append({QStringLiteral("search"), search});
    auto request = send(ApiRequest::get(QStringLiteral("/user-membership"), query));
    const ApiResponse response = co_await std::move(request);
    if (!response.hasStatus(200)) {
        qCWarning(lcFeedProvider).noquote() << QStringLiteral("Error: ") + response.statusText;
        co_return Fetched<GoogleUser>::failure(QStringLiteral("Error: ") + response.statusText);
    }
    Fetched<GoogleUser> members = Fetched<GoogleUser>::read(response.data());
    // The total comes from the response separately from the rows. When it is absent, 0 is stored,
    // and the member count then shows 0 even if rows arrived.
    members.total = response.total().value_or(0);
    co_return members;
}

QCoro::Task<bool> FeedProvider::deleteSubscribeData(qint64 memberId, qint64 channelId) const {
    // Member first, then channel, the reverse of deleteChannelData's order: member 7 in channel 12
    // gives "/admin-remove-channel-member/7/12". Both are qint64, so the compiler will not catch a
    // swap.
    const QString path = QStringLiteral("/admin-remove-channel-member/%1/%2").arg(memberId).arg(channelId);
    auto request = call([path] { return ApiRequest::del(path); });
    const ApiResponse response = co_await std::move(request);
    if (!response.hasStatus(200)) {
        qCWarning(lcFeedProvider).noquote() << QStringLiteral("Errpr: ") + response.statusText;
        co_return false;
    }
    co_return true;
}
