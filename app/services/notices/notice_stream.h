#pragma once

#include "core/export.h"
#include "data/message_model.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

/// @brief One notice received on a channel topic, as its owners see it: checked against the topic it
/// came on, handled once, and passed through the stages in order. A stage may add what a later stage
/// needs (the followed lists answer the channel's unread count, which the stored record keeps).
struct APP_EXPORT NoticeEvent {
    Message message;
    QString topic;                     ///< the channel topic it arrived on
    std::optional<qint64> userId;      ///< the signed-in user (the stored user id), if any
    bool mine = false;                 ///< the user's own notice, back from the broker
    std::optional<qint64> unreadCount; ///< set by the followed lists: the channel's count after it
};

/// @brief The road of a received notice, with one owner.
///
/// A channel topic's body comes in once (receive()): it is read as a notice, checked against the
/// topic it arrived on, and a notice id handled before is dropped (brokers redeliver). What is left
/// goes to the subscribers, stage by stage, in this fixed order:
///
///  1. Toast: the desktop toast (not waited for).
///  2. OpenFeed: the open channel's feed shows it at the top.
///  3. FollowedLists: the channel's unread count, preview and place in its followed list.
///  4. Record: the channel's "NEW_FEED" alert record, with the count of stage 3.
///  5. Inbox: the alert inbox (which, like the side bar's alert dot, follows the store).
///
/// Each owner subscribes itself for the life of a context object and changes only what it owns.
/// Everything runs on the interface thread, one notice at a time: a stage sees the stages before it
/// done for this notice and nothing of the next one.
class APP_EXPORT NoticeStream : public QObject {
    Q_OBJECT
public:
    enum class Stage { Toast, OpenFeed, FollowedLists, Record, Inbox };
    static constexpr int kStages = 5;
    using Handler = std::function<void(NoticeEvent &event)>;

    /// Where the stream learns which channel a topic belongs to, and the reverse, from what the client
    /// knows of the channels (nothing when it does not know).
    struct Channels {
        std::function<std::optional<qint64>(const QString &topic)> channelOfTopic;
        std::function<std::optional<QString>(qint64 channelId)> topicOfChannel;
    };

    /// What became of a body handed to receive().
    enum class Outcome { Delivered, Malformed, WrongChannel, Repeated };

    /// Notice ids remembered to recognise a redelivery (the oldest are forgotten first).
    static constexpr int kRememberedIds = 10000;

    static NoticeStream &global();

    /// Subscribes @p handler at @p stage while @p context lives (several per stage run in the order
    /// they subscribed). A context that subscribes again at a stage replaces its handler there.
    void subscribe(Stage stage, QObject *context, Handler handler);
    /// Ends @p context's subscriptions at every stage.
    void unsubscribe(QObject *context);

    void setChannels(Channels channels) { m_channels = std::move(channels); }

    /// A body of channel topic @p topic: parsed, checked and, when new, delivered. @p error says what
    /// was wrong with a malformed body.
    Outcome receive(const QString &topic, const QJsonObject &body, QString *error = nullptr);
    /// Passes @p event through every stage, as for a received notice (tests drive it directly).
    void deliver(NoticeEvent &event);

    /// Forgets the notices handled so far (sign-out: the next user gets his own).
    void forget();

    /// Whether a notice claimed for channel @p channelId may have come on @p topic: it names no
    /// other topic than the one it came on, and what the client knows of the channels agrees.
    [[nodiscard]] bool belongsTo(const Message &message, const QString &topic) const;

private:
    NoticeStream() = default;
    /// Whether @p id was handled before; remembers it when not.
    bool seenBefore(const QString &id);

    struct Subscriber {
        QPointer<QObject> context;
        Handler handler;
    };
    QList<Subscriber> m_stages[kStages];
    Channels m_channels;
    QSet<QString> m_seen;
    std::deque<QString> m_seenOrder;
};
