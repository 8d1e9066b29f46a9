#pragma once

#include "data/google_user_model.h"
#include "data/message_model.h"
#include "data/token_model.h"
#include "services/http/base_service_api.h"

#include <optional>

/// @brief The feed's backend calls: a page of a channel's notices, its group token, closing it, its
/// members and removing one.
class APP_EXPORT FeedProvider : public BaseServiceApi {
    Q_OBJECT
public:
    static constexpr int kPageSize = 100;

    explicit FeedProvider(QObject *parent = nullptr);

    /// GET "/messages" (userId, channelId, page, pageSize "100", search), sent once. The "data"
    /// records on 200; any other status, a body without a "data" array or an element of the wrong
    /// shape answers the error.
    [[nodiscard]] QCoro::Task<Fetched<Message>> getMessageData(qint64 channelId, qint64 userId, int page,
                                                               QString search) const;

    /// POST "/group-tokens" {"channelId"}, sent once; the token on 200 or 201, else nothing.
    [[nodiscard]] QCoro::Task<std::optional<Token>> getGroupTokenData(qint64 channelId) const;

    /// DELETE "/channels/<channelId>/<userId>" through the response handler; true on 200.
    [[nodiscard]] QCoro::Task<bool> deleteChannelData(qint64 channelId, qint64 userId) const;

    /// GET "/user-membership" (channelId, userId, page, pageSize "100", search), sent once. The
    /// members of "data" and the body's "total" (0 when absent) on 200; otherwise the error.
    [[nodiscard]] QCoro::Task<Fetched<GoogleUser>> getUserMemmers(qint64 channelId, qint64 userId, int page,
                                                                  QString search) const;

    /// DELETE "/admin-remove-channel-member/<memberId>/<channelId>" through the response handler;
    /// true on 200.
    [[nodiscard]] QCoro::Task<bool> deleteSubscribeData(qint64 memberId, qint64 channelId) const;
};
