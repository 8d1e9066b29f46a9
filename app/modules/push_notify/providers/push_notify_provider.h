#pragma once

#include "core/record_fields.h"
#include "data/channel_push_notify_model.h"
#include "services/http/base_service_api.h"

/// @brief Broadcasting's backend calls: the channels the user may post to, and posting a notice. Each
/// goes through the shared response handler (renewal, error dialog) and is repeated while that
/// handler asks for it.
class APP_EXPORT PushNotifyProvider : public BaseServiceApi {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    explicit PushNotifyProvider(QObject *parent = nullptr);

    /// GET "/subscribes-push-notify" (userId, page, pageSize "20", search, in that order); the channels
    /// on 200, the error otherwise.
    [[nodiscard]] QCoro::Task<Fetched<ChannelPushNotify>>
    getChannelToPushNotifyData(qint64 userId, QString search, int page) const;
    /// POST "/push-notify-in-app" {"content", "channelId", "sender"}; true on 201, false on another
    /// answer, nothing when no answer came in time (the notice may have been stored all the same).
    [[nodiscard]] QCoro::Task<std::optional<bool>> pushNotifyText(QString content, qint64 channelId,
                                                                  qint64 sender) const;
};
