/*
 * Turns directory reads, follows and unfollows into HTTP requests and reduces each answer to a
 * Fetched list or a bool. Each method puts its parameters into locals, hands call() a lambda that
 * builds the request from them, waits for the answer and then tests its status. Failed statuses
 * are logged and returned as values, so a caller has to check the result. The methods keep no
 * state of their own between calls.
 */
#include "channel_provider.h"

#include "core/log_file.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcChannelProvider, "CHANNEL PROVIDER")

ChannelProvider::ChannelProvider(QObject *parent)
    : BaseServiceApi(parent) {}

QCoro::Task<Fetched<Channel>> ChannelProvider::getUnsubscribeAndSubscribeChannelsData(qint64 googleUserId,
                                                                                      qint64 channelTypeId,
                                                                                      int page,
                                                                                      QString search) const {
    qCInfo(lcChannelProvider) << "Getting subscribed-unsubscribed-channels";
    // Built apart from the co_await: GCC 12 mishandles braced lists and temporaries inside one.
    QList<QPair<QString, QString>> query;
    query.append({QStringLiteral("googleUserId"), QString::number(googleUserId)});
    query.append({QStringLiteral("channelTypeId"), QString::number(channelTypeId)});
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("pageSize"), QString::number(kPageSize)});
    query.append({QStringLiteral("search"), search});
    // The lambda holds its own copy of the query, so a repeated call builds the same request again
    // without touching this coroutine's locals.
    auto request =
        call([query] { return ApiRequest::get(QStringLiteral("/subscribed-unsubscribed-channels"), query); });
    const ApiResponse response = co_await std::move(request);
    // At most 4096 bytes of the body reach the log. The cut is made before decoding, so a
    // multi-byte character split there is garbled in the log only; the records come from
    // response.data().
    qCInfo(lcChannelProvider).noquote()
        << QStringLiteral("respone subscribed-unsubscribed-channels: ") +
               logFile::personal(QString::fromUtf8(response.rawBody.left(4096)));
    // Just 200 counts here; another status, even 201, gives a failure carrying the status text, so
    // callers can tell an error from an empty page.
    if (!response.hasStatus(200)) {
        qCWarning(lcChannelProvider).noquote() << QStringLiteral("Error: ") + response.statusText;
        co_return Fetched<Channel>::failure(QStringLiteral("Error: ") + response.statusText);
    }
    co_return Fetched<Channel>::read(response.data());
}

QCoro::Task<bool> ChannelProvider::addNewSubscribeData(qint64 googleUserId, qint64 channelId,
                                                       bool isWaitApprove) const {
    JsonFields body;
    body.insert(QStringLiteral("googleUserId"), googleUserId);
    body.insert(QStringLiteral("channelId"), channelId);
    body.insert(QStringLiteral("isWaitApprove"), isWaitApprove);
    auto request = call([body] { return ApiRequest::post(QStringLiteral("/subscribes"), body); });
    const ApiResponse response = co_await std::move(request);
    if (!response.isSuccess()) {
        qCWarning(lcChannelProvider).noquote() << QStringLiteral("Errpr: ") + response.statusText;
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ChannelProvider::deleteSubscribeData(qint64 googleUserId, qint64 channelId,
                                                       bool isDeclineApproveJoinChannel) const {
    // The ids fill the path in order: user 7 and channel 42 give "/subscribes/7/42".
    const QString path = QStringLiteral("/subscribes/%1/%2").arg(googleUserId).arg(channelId);
    QList<QPair<QString, QString>> query;
    query.append({QStringLiteral("isDeclineApproveJoinChannel"),
                  isDeclineApproveJoinChannel ? QStringLiteral("true") : QStringLiteral("false")});
    auto request = call([path, query] { return ApiRequest::del(path, query); });
    const ApiResponse response = co_await std::move(request);
    if (!response.hasStatus(200)) {
        qCWarning(lcChannelProvider).noquote() << QStringLiteral("Errpr: ") + response.statusText;
        co_return false;
    }
    co_return true;
}
