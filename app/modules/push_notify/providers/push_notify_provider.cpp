/*
 * Fetches the channels a user may post to and posts a notice, translating each response into a
 * result type that keeps failure visible. Both methods hand call() a lambda owning copies of its
 * data, so the request can be built again for a repeat. Posting has three outcomes instead of two,
 * because a timeout leaves open whether the notice was stored.
 */
#include "push_notify_provider.h"
#include "core/log_file.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPushNotifyProvider, "PUSH NOTIFY PROVIDER")

PushNotifyProvider::PushNotifyProvider(QObject *parent)
    : BaseServiceApi(parent) {}

QCoro::Task<Fetched<ChannelPushNotify>>
PushNotifyProvider::getChannelToPushNotifyData(qint64 userId, QString search, int page) const {
    QList<QPair<QString, QString>> query;
    query.append({QStringLiteral("userId"), QString::number(userId)});
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("pageSize"), QString::number(kPageSize)});
    query.append({QStringLiteral("search"), search});
    auto request =
        call([query] { return ApiRequest::get(QStringLiteral("/subscribes-push-notify"), query); });
    const ApiResponse response = co_await std::move(request);
    if (!response.hasStatus(200)) {
        qCWarning(lcPushNotifyProvider).noquote() << QStringLiteral("Error: ") + response.statusText;
        co_return Fetched<ChannelPushNotify>::failure(QStringLiteral("Error: ") + response.statusText);
    }
    co_return Fetched<ChannelPushNotify>::read(response.data());
}

QCoro::Task<std::optional<bool>> PushNotifyProvider::pushNotifyText(QString content, qint64 channelId,
                                                                    qint64 sender) const {
    JsonFields body;
    body.insert(QStringLiteral("content"), content);
    body.insert(QStringLiteral("channelId"), channelId);
    body.insert(QStringLiteral("sender"), sender);
    // The payload contains the notice text, so the whole JSON goes through logFile::personal()
    // before logging.
    qCDebug(lcPushNotifyProvider).noquote()
        << QStringLiteral("Payload: ") + logFile::personal(QString::fromUtf8(body.toJsonText()));
    // The request is marked as creating something before it is handed over, since call() sees only
    // what the lambda returns.
    auto request = call([body] {
        ApiRequest post = ApiRequest::post(QStringLiteral("/push-notify-in-app"), body);
        post.createsSomething = true;
        return post;
    });
    const ApiResponse response = co_await std::move(request);
    // Tested before the status: otherwise a timeout would come back as false, and the controller
    // would take it for a refusal and skip its search for the stored notice.
    if (response.timedOut) {
        qCWarning(lcPushNotifyProvider) << "No answer in time: whether the notice was stored is not known";
        co_return std::nullopt;
    }
    // Only 201 counts as stored; even a 200 answers false.
    if (!response.hasStatus(201)) {
        qCDebug(lcPushNotifyProvider).noquote() << QStringLiteral("Errpr: ") + response.statusText;
        co_return false;
    }
    co_return true;
}
