#pragma once

#include "core/record_fields.h"
#include "data/channel_model.h"
#include "services/http/base_service_api.h"

/// @brief The channel directory's backend calls: a page of the channels a user can see (followed or
/// not), following a channel, and ending a following. Each goes through the shared response handler
/// (renewal, error dialog) and is repeated while that handler asks for it.
class APP_EXPORT ChannelProvider : public BaseServiceApi {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;

    explicit ChannelProvider(QObject *parent = nullptr);

    /// GET "/subscribed-unsubscribed-channels" (googleUserId, channelTypeId, page, pageSize "10",
    /// search, in that order); the "data" records on 200, the error otherwise.
    [[nodiscard]] QCoro::Task<Fetched<Channel>> getUnsubscribeAndSubscribeChannelsData(qint64 googleUserId,
                                                                                       qint64 channelTypeId,
                                                                                       int page,
                                                                                       QString search) const;
    /// POST "/subscribes" {"googleUserId", "channelId", "isWaitApprove"}; true for 200 and 201.
    [[nodiscard]] QCoro::Task<bool> addNewSubscribeData(qint64 googleUserId, qint64 channelId,
                                                        bool isWaitApprove) const;
    /// DELETE "/subscribes/<googleUserId>/<channelId>?isDeclineApproveJoinChannel=<bool>"; true for 200.
    [[nodiscard]] QCoro::Task<bool> deleteSubscribeData(qint64 googleUserId, qint64 channelId,
                                                        bool isDeclineApproveJoinChannel) const;
};
