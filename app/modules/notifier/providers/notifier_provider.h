#pragma once

#include "core/record_fields.h"
#include "data/subscribe_model.h"
#include "services/http/base_service_api.h"

#include <optional>

/// @brief The followed channels' backend calls: a page of followed channels of one type, and how far
/// the user has read a channel. Both go through the shared response handler (renewal, error dialog).
class APP_EXPORT NotifierProvider : public BaseServiceApi {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;

    explicit NotifierProvider(QObject *parent = nullptr);

    /// GET "/subscribes" (googleUserId, channelTypeId, page, pageSize "10", search, in that order).
    /// On 200 the body's "total" goes to the followed lists' total of that type and the "data"
    /// records are answered; any other status, a body without a "data" array or an element of the
    /// wrong shape answers the error.
    [[nodiscard]] QCoro::Task<Fetched<Subscribe>>
    getSubscribeChannelData(qint64 googleUserId, qint64 channelTypeId, QString search, int page) const;

    /// PATCH "/reset-unread-message?channelId=…&googleUserId=…" with lastMessageId,
    /// lastMessageContent and unreadCount 0; true exactly for status 200.
    [[nodiscard]] QCoro::Task<bool> patchResetUnreadMessage(qint64 channelId, qint64 googleUserId,
                                                            QString lastMessageId,
                                                            QString lastMessageContent) const;
};
