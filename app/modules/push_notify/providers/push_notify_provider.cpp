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

QCoro::Task<bool> PushNotifyProvider::pushNotifyText(QString content, qint64 channelId, qint64 sender) const {
    JsonFields body;
    body.insert(QStringLiteral("content"), content);
    body.insert(QStringLiteral("channelId"), channelId);
    body.insert(QStringLiteral("sender"), sender);
    qCDebug(lcPushNotifyProvider).noquote()
        << QStringLiteral("Payload: ") + logFile::personal(QString::fromUtf8(body.toJsonText()));
    auto request = call([body] { return ApiRequest::post(QStringLiteral("/push-notify-in-app"), body); });
    const ApiResponse response = co_await std::move(request);
    if (!response.hasStatus(201)) {
        qCDebug(lcPushNotifyProvider).noquote() << QStringLiteral("Errpr: ") + response.statusText;
        co_return false;
    }
    co_return true;
}
