/*
 * Turns a topic's JSON body into one event and hands that same object by reference to the
 * subscribers of each stage, so a later handler reads what an earlier one wrote. An unreadable
 * body, a wrong channel and a repeated id are ruled out in that order before deliver() runs. The
 * subscriber lists and remembered ids have no lock, so calls must stay on one thread.
 */
#include "notice_stream.h"

#include "core/log_file.h"
#include "core/logging.h"
#include "core/preferences.h"

namespace {

QString text(std::optional<qint64> v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}

} // namespace

NoticeStream &NoticeStream::global() {
    static NoticeStream stream;
    return stream;
}

void NoticeStream::subscribe(Stage stage, QObject *context, Handler handler) {
    QList<Subscriber> &subscribers = m_stages[int(stage)];
    for (Subscriber &subscriber : subscribers) {
        // Replacing the handler in place keeps the context's position in the stage's running
        // order.
        if (subscriber.context == context) {
            subscriber.handler = std::move(handler);
            return;
        }
    }
    subscribers.append({QPointer<QObject>(context), std::move(handler)});
}

void NoticeStream::unsubscribe(QObject *context) {
    for (QList<Subscriber> &subscribers : m_stages)
        subscribers.removeIf([context](const Subscriber &s) { return s.context == context; });
}

bool NoticeStream::belongsTo(const Message &message, const QString &topic) const {
    if (message.channelTopic && *message.channelTopic != topic)
        return false;
    if (m_channels.channelOfTopic) {
        const std::optional<qint64> owner = m_channels.channelOfTopic(topic);
        // An unknown owner decides nothing. If the topic is known to belong to channel 7, a notice
        // naming 7 passes, while one naming 8 or no channel is refused.
        if (owner && owner != message.channelId)
            return false;
    }
    if (m_channels.topicOfChannel && message.channelId) {
        const std::optional<QString> topicOfClaimed = m_channels.topicOfChannel(*message.channelId);
        if (topicOfClaimed && *topicOfClaimed != topic)
            return false;
    }
    return true;
}

bool NoticeStream::seenBefore(const QString &id) {
    if (m_seen.contains(id))
        return true;
    m_seen.insert(id);
    m_seenOrder.push_back(id);
    // The set answers lookups and the queue keeps the age, so both must hold the same ids. With
    // 10000 remembered, the next new id pushes out the oldest, which would then count as new. A
    // repeat does not renew an id's age.
    while (m_seenOrder.size() > size_t(kRememberedIds)) {
        m_seen.remove(m_seenOrder.front());
        m_seenOrder.pop_front();
    }
    return false;
}

void NoticeStream::forget() {
    // Both are cleared together: an id left in the queue alone would, when its turn came, remove
    // the same id remembered anew.
    m_seen.clear();
    m_seenOrder.clear();
}

NoticeStream::Outcome NoticeStream::receive(const QString &topic, const QJsonObject &body, QString *error) {
    NoticeEvent event;
    try {
        event.message = Message::fromJson(body);
    } catch (const RecordError &e) {
        if (error)
            *error = e.message();
        return Outcome::Malformed;
    }
    event.topic = topic;
    // A notice counts for the channel of the topic it came on, never for one its body names.
    if (!belongsTo(event.message, topic)) {
        qCWarning(lcStomp).noquote()
            << QStringLiteral("A notice naming channel %1 came on a topic of another channel; dropped")
                   .arg(text(event.message.channelId));
        // Leaving before seenBefore() keeps the id unrecorded, so the same notice can still be
        // delivered from its right topic.
        return Outcome::WrongChannel;
    }
    // Brokers deliver again after a lost acknowledgement or a reconnect: once is enough.
    if (event.message.id && seenBefore(*event.message.id)) {
        qCInfo(lcStomp).noquote() << QStringLiteral("Notice %1 was handled before; the repeat is dropped")
                                         .arg(logFile::personal(*event.message.id));
        return Outcome::Repeated;
    }
    const Preferences *preferences = Preferences::global();
    event.userId = preferences ? preferences->getInt(QLatin1String(Preferences::kUserId)) : std::nullopt;
    // Without a stored user id this is false, whatever the sender.
    event.mine = event.userId && event.message.sender == event.userId;
    deliver(event);
    return Outcome::Delivered;
}

void NoticeStream::deliver(NoticeEvent &event) {
    for (int stage = 0; stage < kStages; ++stage) {
        // A handler may subscribe or leave while it runs: walk a copy, skip contexts that went.
        const QList<Subscriber> subscribers = m_stages[stage];
        for (const Subscriber &subscriber : subscribers)
            if (subscriber.context)
                subscriber.handler(event);
        // The live list is trimmed only after the walk over its copy.
        m_stages[stage].removeIf([](const Subscriber &s) { return s.context.isNull(); });
        if (Stage(stage) == Stage::Toast) {
            qCInfo(lcStomp).noquote() << QStringLiteral("ChannelID: ") + text(event.message.channelId);
            qCInfo(lcStomp).noquote()
                << QStringLiteral("Title: ") +
                       logFile::personal(event.message.title.value_or(QStringLiteral("null")));
            qCInfo(lcStomp).noquote()
                << QStringLiteral("Content: ") +
                       logFile::personal(event.message.content.value_or(QStringLiteral("null")));
        }
    }
}
