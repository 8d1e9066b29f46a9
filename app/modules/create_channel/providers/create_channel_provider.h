#pragma once

#include "core/record_fields.h"
#include "data/channel_model.h"
#include "data/google_user_model.h"
#include "data/hospcode_model.h"
#include "services/http/base_service_api.h"

#include <optional>

/// @brief What a creation request came to: the channel made; nothing (refused, logged); or not known
/// (no answer in time, and the channel may have been made all the same).
struct ChannelCreation {
    std::optional<Channel> channel;
    bool unknown = false;  ///< no answer in time: it may have been made
    bool conflict = false; ///< 409: a channel of that name (or topic) exists, maybe this one, made late
};

/// @brief Channel creation's backend calls: the creator's facilities, the users who can be invited,
/// creating a channel and inviting users into one. Each goes through the shared response handler
/// (renewal, error dialog) and is repeated while that handler asks for it.
class APP_EXPORT CreateChannelProvider : public BaseServiceApi {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;

    explicit CreateChannelProvider(QObject *parent = nullptr);

    /// GET "/hospcodes" (userId, page, pageSize "10"); the facilities on 200, nothing otherwise.
    [[nodiscard]] QCoro::Task<std::optional<QList<Hospcode>>> getHospital(qint64 userId, int page) const;
    /// GET "/user-hospcodes-to-invite" (creater, hospcodes, search, page, pageSize "10", and channelId
    /// last when given); the users on 200, the error otherwise.
    [[nodiscard]] QCoro::Task<Fetched<GoogleUser>> getUserHospitalsToInvite(std::optional<qint64> channelId,
                                                                            qint64 googleUserId,
                                                                            QString hospcodes, QString search,
                                                                            int page) const;
    /// POST "/channels" with the keys in their order (explicit nulls for no facilities and no
    /// receivers); the created channel on 201 only. An answer that does not come in time is not a failure:
    /// the outcome is unknown, and no error dialog is shown for it.
    [[nodiscard]] QCoro::Task<ChannelCreation> createNewChannel(QString name, QString description,
                                                                bool isPublic, bool isReqApprove,
                                                                QList<qint64> receivers, qint64 googleUserId,
                                                                std::optional<QStringList> hospcodes) const;
    /// PATCH "/channels-invite-new-user/<channelId>" {"InviterID", "addNewReceivers"}; the channel on 200.
    [[nodiscard]] QCoro::Task<std::optional<Channel>>
    patchChannelAddNewInviteUser(qint64 channelId, qint64 inviterId, QList<qint64> userIds) const;
};

/// The broker topic of a channel name: lower case, each run of white space one "-", then only a to
/// z, 0 to 9, the Thai letters and digits (U+0E01 to U+0E59) and "-" kept, after "topic/".
APP_EXPORT QString channelTopicOf(const QString &name);
