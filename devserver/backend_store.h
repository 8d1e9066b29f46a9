#pragma once

#include "sql.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// @brief A refusal the backend answers with its status code and a clear message.
struct ApiError {
    int status = 400;
    QString message;
};

/// @brief A body for the broker: @p topic is a topic name such as "topic/alert-notification".
struct Publication {
    QString topic;
    QJsonObject body;
};

/// @brief One answer of the backend: status and the body (the envelope {data, total} or a message).
struct ApiAnswer {
    int status = 200;
    QJsonObject body;
};

/// @brief A page request: page numbers from 1, at most 100 records a page.
struct PageRequest {
    int page = 1;
    int pageSize = 10;
    [[nodiscard]] int offset() const { return (page - 1) * pageSize; }
};

/// @brief A person the identity stand-ins know: the MOPH account, the Provider ID and the staff
/// profile. People with a Provider ID and organizations can sign in; the others show the failures.
struct Person {
    qint64 userId = 0;
    QString accountId;
    QString nameTh;
    QString nameEn;
    QString providerId; ///< empty: the person has no Provider ID
    QJsonObject profile;
    QString note; ///< what the authorization page says about the person
};

/// @brief The reference backend's data and rules, in one SQLite database.
///
/// Users see public channels and the internal channels of their facilities, of their invitations
/// and of their own making; a channel that needs approval is followed after its creator approves.
/// Every change runs in one transaction: a refused request leaves the database as it was. Changes
/// that peers must hear of leave their broker bodies in the outbox, taken after the commit.
class BackendStore {
public:
    /// Opens @p path (":memory:" for a database that lives with the process).
    explicit BackendStore(const QString &path);

    [[nodiscard]] bool isEmpty();
    [[nodiscard]] sql::Database &db() { return m_db; }

    // People and sessions -----------------------------------------------------------------------
    qint64 addHospital(const QString &hospcode, const QString &name);
    /// Adds a person (and the backend user behind the account); answers the user id.
    qint64 addPerson(const Person &person, const QStringList &hospcodes, qint64 createdAtMs);
    [[nodiscard]] QList<Person> listedPeople();
    [[nodiscard]] std::optional<Person> personByAccount(const QString &accountId);
    [[nodiscard]] std::optional<Person> personById(qint64 userId);
    /// A new session token for @p userId, valid for @p lifetimeMs.
    QString issueSessionToken(qint64 userId, qint64 lifetimeMs = 12LL * 3600 * 1000);
    /// The user record of a sign-in answer, with a fresh session token under "jwt".
    QJsonObject sessionUser(qint64 userId);
    /// The user of a valid session token.
    [[nodiscard]] std::optional<qint64> sessionUser(const QString &token);

    // The backend calls --------------------------------------------------------------------------
    ApiAnswer signIn(const Person &person, const QString &nameTh, const QString &nameEn,
                     const QStringList &hospitalCodes);
    ApiAnswer subscribes(qint64 caller, qint64 userId, int typeId, PageRequest page, const QString &search);
    ApiAnswer resetUnread(qint64 caller, qint64 channelId, qint64 userId, const QString &lastMessageId,
                          const QString &lastMessageContent, qint64 unreadCount);
    ApiAnswer directory(qint64 caller, qint64 userId, int typeId, PageRequest page, const QString &search);
    ApiAnswer follow(qint64 caller, qint64 userId, qint64 channelId, bool isWaitApprove);
    ApiAnswer unfollow(qint64 caller, qint64 userId, qint64 channelId, bool declineRequest);
    ApiAnswer hospcodes(qint64 caller, qint64 userId, PageRequest page);
    ApiAnswer usersToInvite(qint64 caller, qint64 creater, const QStringList &hospcodes,
                            const QString &search, PageRequest page, std::optional<qint64> channelId);
    struct NewChannel {
        QString name;
        QString topic;
        QString description;
        int typeId = 1;
        QStringList hospcodes;
        QList<qint64> receivers;
        qint64 creater = 0;
        bool isReqApprove = false;
    };
    ApiAnswer createChannel(qint64 caller, const NewChannel &channel, qint64 createdAtMs = 0);
    ApiAnswer inviteUsers(qint64 caller, qint64 channelId, qint64 inviterId, const QList<qint64> &userIds);
    ApiAnswer messages(qint64 caller, qint64 userId, qint64 channelId, PageRequest page,
                       const QString &search);
    ApiAnswer groupToken(qint64 caller, qint64 channelId);
    ApiAnswer members(qint64 caller, qint64 channelId, qint64 userId, PageRequest page,
                      const QString &search);
    ApiAnswer disableChannel(qint64 caller, qint64 channelId, qint64 userId);
    ApiAnswer removeMember(qint64 caller, qint64 memberId, qint64 channelId);
    ApiAnswer pushTargets(qint64 caller, qint64 userId, PageRequest page, const QString &search);
    struct NewNotice {
        qint64 sender = 0;
        qint64 channelId = 0;
        QString content;
        QString title;          ///< empty: the channel's name
        QString imagePath;      ///< empty: a text notice
        qint64 createdAtMs = 0; ///< 0: now
    };
    ApiAnswer postNotice(qint64 caller, const NewNotice &notice);

    /// A follower of @p channelId without the wait for approval (seed data and demos).
    void addFollower(qint64 userId, qint64 channelId, qint64 atMs);
    /// The creator of @p channelId; nothing for an unknown or closed channel.
    [[nodiscard]] std::optional<qint64> createrOf(qint64 channelId);
    /// Every channel (for the demo mode and the dev calls): id, creator and followers.
    struct ChannelInfo {
        qint64 channelId = 0;
        qint64 creater = 0;
        QString name;
        QList<qint64> followers;
    };
    [[nodiscard]] QList<ChannelInfo> channels();
    /// Counts for a quick look at the data (dev calls and tests).
    [[nodiscard]] QJsonObject summary();

    /// A SHA-256 over every stored row but the sessions: equal digests, equal data.
    [[nodiscard]] QString digest();

    /// The broker bodies of the last committed changes.
    QList<Publication> takeOutbox() { return std::exchange(m_outbox, {}); }
    void clearOutbox() { m_outbox.clear(); }

    static QString isoUtc(qint64 ms);
    static qint64 nowMs();

private:
    void createSchema();
    [[nodiscard]] QJsonObject userJson(qint64 userId);
    [[nodiscard]] QJsonObject channelJson(qint64 channelId, qint64 forUser);
    [[nodiscard]] QJsonObject subscribeJson(qint64 subscribeId);
    [[nodiscard]] QJsonObject messageJson(const QString &id);
    [[nodiscard]] QJsonObject senderInfo(qint64 userId);
    [[nodiscard]] QStringList channelTopicsOf(qint64 userId);
    [[nodiscard]] QStringList hospitalCodesOf(qint64 userId);
    [[nodiscard]] bool canSee(qint64 userId, qint64 channelId);
    [[nodiscard]] bool isFollower(qint64 userId, qint64 channelId);
    [[nodiscard]] qint64 subscribeCount(qint64 channelId);
    void requireUser(qint64 userId);
    void requireSelf(qint64 caller, qint64 userId);
    /// The channel exists and @p userId follows it or created it (403 otherwise).
    void requireMember(qint64 userId, qint64 channelId);
    void publishAlert(const QString &alertType, const QJsonObject &data);
    void publishSubscribeCount(qint64 channelId);
    QJsonObject joinRequestPayload(qint64 subscribeId, qint64 channelId, qint64 requester, bool waiting);
    QString nextMessageId(qint64 atMs);

    sql::Database m_db;
    QList<Publication> m_outbox;
};
