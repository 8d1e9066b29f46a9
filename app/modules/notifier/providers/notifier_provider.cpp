/*
 * Turns two requests about followed channels into awaitable backend calls: reading one page of
 * subscriptions of a given channel type, and marking a channel read up to a given message. Both
 * build their parameters first, log them, hand a request builder to call() and suspend until the
 * response arrives. Only status 200 counts as success. No state is kept between calls, so the
 * caller supplies the user, channel and page each time.
 */
#include "notifier_provider.h"
#include "core/log_file.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNotifierProvider, "NOTIFIER PROVIDER")

NotifierProvider::NotifierProvider(QObject *parent)
    : BaseServiceApi(parent) {}

QCoro::Task<Fetched<Subscribe>> NotifierProvider::getSubscribeChannelData(qint64 googleUserId,
                                                                          qint64 channelTypeId,
                                                                          QString search, int page) const {
    const QList<QPair<QString, QString>> query{
        {QStringLiteral("googleUserId"), QString::number(googleUserId)},
        {QStringLiteral("channelTypeId"), QString::number(channelTypeId)},
        {QStringLiteral("page"), QString::number(page)},
        {QStringLiteral("pageSize"), QString::number(kPageSize)},
        {QStringLiteral("search"), search},
    };
    // The log line gets its own JSON copy of the query, because the search text is typed by the
    // user and has to pass through logFile::personal.
    JsonFields logged;
    for (const auto &[key, value] : query)
        logged.insert(key, value);
    qCInfo(lcNotifierProvider).noquote()
        << QStringLiteral("Query: ") + logFile::personal(QString::fromUtf8(logged.toJsonText()));

    // The builder captures the query by copy, so it does not depend on this coroutine's locals.
    auto request = call([query] { return ApiRequest::get(QStringLiteral("/subscribes"), query); });
    const ApiResponse response = co_await std::move(request);
    // Any other status fails, even another 2xx: a 204 would give a failure, not an empty page.
    if (!response.hasStatus(200)) {
        qCWarning(lcNotifierProvider).noquote() << QStringLiteral("Error: ") + response.statusText;
        co_return Fetched<Subscribe>::failure(QStringLiteral("Error: ") + response.statusText);
    }
    Fetched<Subscribe> fetched = Fetched<Subscribe>::read(response.data());
    // The total comes from the response separately from the rows, so it is set after read(); a
    // failed fetch returns before this.
    fetched.total = response.total();
    co_return fetched;
}

QCoro::Task<bool> NotifierProvider::patchResetUnreadMessage(qint64 channelId, qint64 googleUserId,
                                                            QString lastMessageId,
                                                            QString lastMessageContent) const {
    qCInfo(lcNotifierProvider) << "Patch reset unread message...";
    qCInfo(lcNotifierProvider).noquote() << QStringLiteral("channelID: ") + QString::number(channelId);
    qCInfo(lcNotifierProvider).noquote() << QStringLiteral("googleUserID: ") + QString::number(googleUserId);
    qCInfo(lcNotifierProvider).noquote() << QStringLiteral("lastMessageId: ") + lastMessageId;
    qCInfo(lcNotifierProvider).noquote()
        << QStringLiteral("lastMessageContent: ") + logFile::personal(lastMessageContent);
    JsonFields body;
    body.insert(QStringLiteral("lastMessageId"), lastMessageId);
    body.insert(QStringLiteral("lastMessageContent"), lastMessageContent);
    // The count sent is always 0, whatever the channel's count was.
    body.insert(QStringLiteral("unreadCount"), 0);
    const QList<QPair<QString, QString>> query{
        {QStringLiteral("channelId"), QString::number(channelId)},
        {QStringLiteral("googleUserId"), QString::number(googleUserId)}};
    auto request = call([body, query] {
        ApiRequest patch = ApiRequest::patch(QStringLiteral("/reset-unread-message"), body);
        // Channel and user travel in the query string, while the body holds only the read state.
        patch.query = query;
        return patch;
    });
    const ApiResponse response = co_await std::move(request);
    // False covers every status but 200; the status itself is neither logged nor passed on.
    co_return response.hasStatus(200);
}
