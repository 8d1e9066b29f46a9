/*
 * Takes raw broker messages and applies them to the running client. handleStompMessage checks the
 * encoding, parses the JSON and picks one of three handlers by topic: subscriber counts go
 * straight into the loaded lists, channel messages go to the notice stream, and alerts go to a
 * coroutine that stores, acts on and shows them. The handlers share state through the registry's
 * controllers, the preferences and the alert store, and each of these may be absent, so the
 * lookups are tested for null. Topic changes are written to the preferences first, because the
 * broker client is then activated with the list read back from there.
 */
#include "stomp_dispatch.h"
#include "core/log_file.h"

#include "core/logging.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "data/alert_admin_remove_channel_member_model.h"
#include "data/alert_admin_remove_channel_model.h"
#include "data/alert_box_hive.h"
#include "data/alert_invite_join_channel_model.h"
#include "data/alert_request_join_channel_model.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "services/alert_store/alert_box.h"
#include "services/notices/notice_stream.h"
#include "services/notifications/show_notification.h"
#include "services/stomp/stomp_foreground.h"
#include "services/stomp/topic_enum.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

// An alert's type and the stored user id are logged twice, under lcAlert and under a category of
// their own, so either can be filtered separately. The strings are the names that Qt's logging
// rules match.
Q_LOGGING_CATEGORY(lcSubscribeCount, "HANDLE SUBSCRIBE COUNT")
Q_LOGGING_CATEGORY(lcAlert, "HANDLE ALERT NOTIFICATION")
Q_LOGGING_CATEGORY(lcAlertType, "STOMP NOTIFY ALERT TYPE")
Q_LOGGING_CATEGORY(lcAlertUser, "STOMP HANDLE ALERT NOTIFICATION")

namespace {

// For log lines: an id of 42 gives "42", an absent one gives "null".
QString text(std::optional<qint64> v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}

// Empty when the preferences are not there or hold no user id. The alert handler then finds no
// match for its recipient checks and ignores the alert.
std::optional<qint64> storedUserId() {
    const Preferences *preferences = Preferences::global();
    return preferences ? preferences->getInt(QLatin1String(Preferences::kUserId)) : std::nullopt;
}

// May return null, since a message can arrive while the feature's controller is not registered;
// callers test the pointer before using it.
template <class T> T *registered() {
    return Registry::global().findIfRegistered<T>();
}

/// The open alert store; null (with a log line) when there is none.
AlertBox *openStore() {
    AlertBox *box = boxAlerts();
    if (!box)
        qCWarning(lcAlert) << "The alert store is not open; the alert is not kept";
    return box;
}

/// Keeps an alert that arrived: in the store, or (a full disk) in memory until the store takes it.
bool store(const QString &key, const AlertBoxHive &record) {
    AlertBox *box = openStore();
    return box && box->keep(key, record);
}

// Does nothing when no channel controller is registered, as there is then no loaded directory to
// bring up to date.
void refreshDirectory() {
    if (ChannelController *channels = registered<ChannelController>()) {
        qCInfo(lcAlert) << "Refreshing channel paging controller";
        channels->reloadDirectory();
    }
}

// Passes the complete stored topic list, not a difference, so a caller that adds or removes a
// topic must do so before this call. Missing preferences or an unset key give an empty list.
void activateWithStoredTopics() {
    const Preferences *preferences = Preferences::global();
    stompWebSocketActivateForeground(
        preferences ? preferences->getStringList(QLatin1String(Preferences::kTopics)).value_or(QStringList())
                    : QStringList());
}

/// The user was removed from a channel, or the channel was closed.
void leaveChannel(std::optional<qint64> channelId, std::optional<qint64> channelTypeId,
                  const std::optional<QString> &topic) {
    // The topic has to leave the preferences before activateWithStoredTopics reads them below; in
    // the opposite order the list handed to the broker client would still contain the lost
    // channel. Without a topic the stored list stays as it is.
    if (Preferences *preferences = Preferences::global(); preferences && topic)
        preferences->removeTopic(*topic);
    qCInfo(lcAlert).noquote() << QStringLiteral("remove topic: ") + topic.value_or(QStringLiteral("null"));
    activateWithStoredTopics();
    refreshDirectory();
    // The notifier gets the ids even when the alert named no topic, so its lists and the broker's
    // topic list are updated independently.
    if (NotifierController *notifier = registered<NotifierController>()) {
        notifier->loseChannel(channelId, channelTypeId);
        qCInfo(lcAlert) << "Refreshing notifier paging controller";
    }
}

/// APPROVE_JOIN_CHANNEL marks the invitation to that channel as accepted.
void markInvitation(std::optional<qint64> userId, std::optional<qint64> channelId) {
    // Asks for the store directly and not through openStore: the caller has just tried to keep its
    // own record, which already logged a missing store.
    if (AlertBox *box = boxAlerts())
        if (const std::optional<QString> key = box->acceptInvitation(userId, channelId))
            qCInfo(lcAlert).noquote() << QStringLiteral("AlertBox updated for key: ") + *key;
}

} // namespace

namespace realtime {

// Changes the loaded channel objects in place and announces only the changed role, so the views
// update one value without reloading a page. For channel 12 with count 340, the first entry with
// id 12 in each of the two directory lists is set to 340, and the notifier then gets the same
// pair.
void _handleSubscribeCount(qint64 channelId, qint64 count) {
    ChannelController *channels = registered<ChannelController>();
    if (!channels)
        return;
    for (PagedList<Channel> *list :
         {&channels->publicDirectoryPages(), &channels->internalDirectoryPages()}) {
        // Entries can be null, hence the test before the id is read. The break ends the search in
        // this list only; the other directory list is still searched.
        for (const auto &channel : list->items()) {
            if (channel && channel->channelId == channelId) {
                channel->subscribeCount = count;
                list->notifyItem(channel, PagedList<Channel>::rolesOf({"subscribeCount"}));
                break;
            }
        }
    }
    NotifierController *notifier = registered<NotifierController>();
    if (!notifier)
        return;
    notifier->applySubscriberCount(channelId, count);
    // Affects the log alone: the count has been applied above whether or not this channel is the
    // open one.
    if (notifier->activeChannelID() == channelId)
        qCInfo(lcSubscribeCount).noquote() << QStringLiteral("Refreshing count: %1").arg(count);
    qCInfo(lcSubscribeCount) << "Refresh notifier paging controller";
}

// Only the Malformed outcome becomes an exception, carrying the stream's reason; other outcomes
// return quietly. When called from handleStompMessage, the exception ends in its catch block as a
// log line.
void _handleNotificationMessage(const QString &topic, const QJsonObject &body) {
    QString error;
    if (NoticeStream::global().receive(topic, body, &error) == NoticeStream::Outcome::Malformed)
        throw std::runtime_error(error.toStdString());
}

// Each known type follows the same order: parse the payload, return unless the stored user is
// concerned, keep the record, apply the side effects, show the notification. The envelope is taken
// by value so that the coroutine owns its copy. isBackgroundService changes nothing but the first
// log line.
QCoro::Task<> _handleAlertNotification(QJsonObject envelope, bool isBackgroundService) {
    qCInfo(lcAlert).noquote() << QStringLiteral("Check isBackgroundService: ") +
                                     (isBackgroundService ? QStringLiteral("true") : QStringLiteral("false"));
    const QJsonValue data = envelope.value(QStringLiteral("data"));
    const QString alertType = envelope.value(QStringLiteral("alertType")).toString();
    // QJsonDocument can only hold an array or an object, so the id is wrapped in an array to print
    // whatever JSON type it has: an id of 7 is logged as [7].
    qCInfo(lcAlert).noquote() << QStringLiteral("BG: ID: ") +
                                     QString::fromUtf8(
                                         QJsonDocument(QJsonArray{envelope.value(QStringLiteral("id"))})
                                             .toJson(QJsonDocument::Compact));
    qCInfo(lcAlert).noquote() << QStringLiteral("BG: Alert type: ") + alertType;
    qCInfo(lcAlertType).noquote() << alertType;
    qCInfo(lcAlert).noquote() << QStringLiteral("BG: Create at: ") +
                                     envelope.value(QStringLiteral("createdAt")).toString();
    qCInfo(lcAlert).noquote() << QStringLiteral("BG: Data: ") +
                                     logFile::personal(QString::fromUtf8(
                                         QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact)));
    qCInfo(lcAlert).noquote()
        << QStringLiteral("BG: Receiver: ") +
               QString::fromUtf8(QJsonDocument(data.toObject().value(QStringLiteral("receivers")).toArray())
                                     .toJson(QJsonDocument::Compact));

    // Read once per alert, so the recipient check, the record's key and its userId all use the
    // same value even if the preferences change later.
    const std::optional<qint64> me = storedUserId();
    qCInfo(lcAlert).noquote() << QStringLiteral("BG: My userID: ") + text(me);
    qCInfo(lcAlertUser).noquote() << QStringLiteral("My userID: ") + text(me);

    // toObject() gives an empty object for any other JSON type, which is why the log lines above
    // could run first. From here on the payload is known to be a real object.
    if (!data.isObject()) {
        qCWarning(lcAlert) << "Alert dropped: \"data\" is not an object";
        co_return;
    }
    const QJsonObject payload = data.toObject();

    // What every stored alert shares; createdAt must be a date-time before anything is kept.
    auto recordFor = [&](const char *kind, std::optional<qint64> channelId) {
        // A createdAt that is a number is treated like a missing one; only a string reaches the
        // date parser.
        const std::optional<DateTime> createdAt =
            envelope.value(QStringLiteral("createdAt")).isString()
                ? DateTime::parse(envelope.value(QStringLiteral("createdAt")).toString())
                : std::nullopt;
        // Thrown while the argument of keep is still being built, so the alert is dropped with
        // nothing stored, no topic changed and no notification shown.
        if (!createdAt)
            throw RecordError(QStringLiteral("alert envelope"), QStringLiteral("createdAt"),
                              QStringLiteral("an ISO 8601 date-time string"));
        AlertBoxHive record;
        // The id doubles as the store's key, built from the user, the kind of alert and the
        // channel. The request branch extends it before keeping the record.
        record.id = alertKey(me, kind, channelId);
        record.alertType = alertType;
        record.createdAt = createdAt;
        record.data = payload;
        record.isRead = false;
        record.userId = me;
        return record;
    };
    auto keep = [&](const AlertBoxHive &record) { store(record.id, record); };
    auto notify = [](const QString &title, const QString &body, std::optional<qint64> channelId,
                     std::optional<qint64> typeId) {
        showNotification(
            {.title = title, .body = body, .channelId = channelId, .channelTypeId = typeId, .isAlert = true});
    };

    // Types are matched exactly, case included. A missing or unknown alertType matches no branch
    // and leaves only the log lines above.
    try {
        if (alertType == QLatin1String("INVITE_JOIN_CHANNEL")) {
            const auto p = AlertInviteJoinChannel::fromJson(payload);
            // With receivers 3 and 8, user 8 goes on and user 5 stops here, as does a client with
            // no stored user id.
            if (!me || !p.receivers.contains(*me))
                co_return;
            keep(recordFor("invite", p.channelId));
            refreshDirectory();
            notify(QStringLiteral("คำเชิญเข้ากลุ่ม"),
                   QStringLiteral("คุณได้รับคำเชิญเข้ากลุ่ม ") + p.channelName.value_or(QString()), 0,
                   p.channelTypeId);
        } else if (alertType == QLatin1String("REQUEST_JOIN_CHANNEL")) {
            const auto p = AlertRequestJoinChannel::fromJson(payload);
            // Here the concerned user is the one in createrId, not the requester in userId. Two
            // optionals are compared: if no user id is stored, me is empty, differs from any
            // present createrId, and the alert is ignored.
            if (!p.createrId || p.createrId != me)
                co_return;
            // One record per requester: a second person asking to join the same channel gets a row
            // of his own instead of replacing the first one's (answered or not).
            AlertBoxHive record = recordFor("request_join", p.channelId);
            // Requester 42 adds "_42" to the key and requester 57 adds "_57". A payload without a
            // userId keeps the plain key.
            if (p.userId)
                record.id += QLatin1Char('_') + QString::number(*p.userId);
            keep(record);
            notify(QStringLiteral("ขอเข้าร่วมกลุ่ม"),
                   QStringLiteral("คุณ") + p.requesterNameTh.value_or(QString()) +
                       QStringLiteral(" ขอเข้าร่วมกลุ่ม ") + p.channelName.value_or(QString()),
                   p.channelId, std::nullopt);
        } else if (alertType == QLatin1String("APPROVE_JOIN_CHANNEL")) {
            const auto p = AlertRequestJoinChannel::fromJson(payload);
            if (!p.userId || p.userId != me)
                co_return;
            // Comes before the side effects, so that an envelope with a bad createdAt throws
            // before the invitation, the topics or the lists are touched.
            keep(recordFor("approve_join", p.channelId));
            markInvitation(me, p.channelId);
            // The new topic must be stored before the activation that follows, which reads the
            // list back from the preferences. If the alert has no topic, the activation runs with
            // the list unchanged.
            if (Preferences *preferences = Preferences::global(); preferences && p.channelTopic)
                preferences->addTopic(*p.channelTopic);
            activateWithStoredTopics();
            if (NotifierController *notifier = registered<NotifierController>()) {
                notifier->refreshBoth();
                qCInfo(lcAlert) << "Refreshing notifier paging controller";
            }
            refreshDirectory();
            notify(QStringLiteral("อนุมัติคำขอเข้าร่วมกลุ่ม"),
                   QStringLiteral("คุณได้รับการอนุมัติคำขอเข้าร่วมกลุ่ม ") + p.channelName.value_or(QString()),
                   p.channelId, p.channelTypeId);
        } else if (alertType == QLatin1String("REJECT_JOIN_CHANNEL")) {
            const auto p = AlertRequestJoinChannel::fromJson(payload);
            if (!p.userId || p.userId != me)
                co_return;
            // A rejection changes no subscription, so the topics and the broker client are left
            // alone and only the directory is reloaded.
            keep(recordFor("reject_join", p.channelId));
            refreshDirectory();
            notify(QStringLiteral("ปฏิเสธคำขอเข้าร่วมกลุ่ม"),
                   QStringLiteral("คุณได้รับการปฏิเสธคำขอเข้าร่วมกลุ่ม ") + p.channelName.value_or(QString()),
                   p.channelId, p.channelTypeId);
        } else if (alertType == QLatin1String("ADMIN_REMOVE_CHANNEL_MEMBER")) {
            const auto p = AlertAdminRemoveChannelMember::fromJson(payload);
            if (!p.userId || !me || p.userId != me)
                co_return;
            // Kept before leaveChannel for the same reason as in the approval: an invalid
            // createdAt must stop the alert while the topic is still stored.
            keep(recordFor("admin_remove_channel_member", p.channelId));
            leaveChannel(p.channelId, p.channelTypeId, p.channelTopic);
            notify(QStringLiteral("คุณถูกลบออกจากกลุ่ม"),
                   QStringLiteral("คุณถูกลบออกจากกลุ่ม ") + p.channelName.value_or(QString()) +
                       QStringLiteral(" โดยคุณ") + p.adminNameTh.value_or(QString()),
                   p.channelId, p.channelTypeId);
        } else if (alertType == QLatin1String("ADMIN_REMOVE_CHANNEL")) {
            const auto p = AlertAdminRemoveChannel::fromJson(payload);
            qCInfo(lcAlert).noquote() << QStringLiteral("ALERT AMDIN_REMOVE_CHANNEL USERID: ") + text(me);
            // Built only for the log, and before the recipient check, so the list shows up even
            // when the alert is for others. Receivers 3 and 8 print as [3, 8].
            QStringList receivers;
            for (const qint64 r : p.receivers)
                receivers << QString::number(r);
            qCInfo(lcAlert).noquote() << QStringLiteral("ALERT AMDIN_REMOVE_CHANNEL RECEIVER: [") +
                                             receivers.join(QStringLiteral(", ")) + QLatin1Char(']');
            if (!me || p.receivers.isEmpty() || !p.receivers.contains(*me))
                co_return;
            keep(recordFor("admin_remove_channel", p.channelId));
            leaveChannel(p.channelId, p.channelTypeId, p.channelTopic);
            notify(QStringLiteral("ปิดการใช้งานกลุ่ม"),
                   QStringLiteral("ปิดการใช้งานกลุ่ม ") + p.channelName.value_or(QString()) +
                       QStringLiteral(" โดยคุณ") + p.adminNameTh.value_or(QString()),
                   p.channelId, p.channelTypeId);
        }
    } catch (const RecordError &e) {
        // A record error, such as the one for createdAt, costs this single alert and not the
        // handling of later messages.
        qCWarning(lcAlert).noquote() << QStringLiteral("Alert dropped: ") + e.message();
    }
}

// Nothing is routed until the body has passed the empty and UTF-8 checks. Errors found after that
// are raised as exceptions and turned into log lines by the single catch at the end, so they do
// not reach the broker client.
void handleStompMessage(const StompFrame &frame, const QString &topic) {
    if (frame.body.isEmpty()) {
        qCInfo(lcStomp).noquote() << QStringLiteral("Received empty message from ") + topic;
        return;
    }
    // Stateless makes a character cut off at the end of the body count as an error, instead of
    // being held back for a next chunk that will not come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The explicit QString matters: decode returns a lazy object that converts on assignment. With
    // auto, hasError below would be asked before any byte had been decoded.
    const QString body = decoder.decode(frame.body);
    if (decoder.hasError()) {
        qCWarning(lcStomp).noquote()
            << QStringLiteral("Error decoding message: the body from %1 is not UTF-8").arg(topic);
        return;
    }
    qCInfo(lcStomp).noquote()
        << QStringLiteral("Received message from %1: %2").arg(topic, logFile::personal(body));

    try {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(frame.body, &error);
        if (error.error != QJsonParseError::NoError)
            throw std::runtime_error(QStringLiteral("not JSON: %1").arg(error.errorString()).toStdString());
        // Empty for a topic that is not a fixed one. Comparing an empty optional with a Topic is
        // false, so such topics fall through to the channel-message branch.
        const std::optional<Topic> fixed = getTopicFromString(topic);
        if (fixed == Topic::SUBSCRIBE_COUNT) {
            qCInfo(lcStomp) << "Handling subscribe topic";
            const QJsonObject o = doc.object();
            const QJsonValue id = o.value(QStringLiteral("channelId")),
                             count = o.value(QStringLiteral("subscribeCount"));
            // For a body that is not an object, o is simply empty, so reading the two values first
            // does no harm and the error is raised here. A missing key also fails the integer
            // test.
            if (!doc.isObject() || !json::isInteger(id) || !json::isInteger(count))
                throw std::runtime_error(
                    "a subscriber count needs the integers \"channelId\" and \"subscribeCount\"");
            // Zero is accepted, as a channel may have no followers; -1 is rejected.
            if (count.toInteger() < 0)
                throw std::runtime_error("a subscriber count cannot be negative");
            _handleSubscribeCount(id.toInteger(), count.toInteger());
        } else if (fixed == Topic::ALERT_NOTIFICATION) {
            qCInfo(lcStomp) << "Handling alert notification topic";
            if (!doc.isObject())
                throw std::runtime_error("an alert must be a JSON object");
            // The returned task is not awaited. A QCoro task starts at once and this coroutine
            // never suspends, so the alert is fully handled before the call returns.
            _handleAlertNotification(doc.object(), false);
        } else {
            qCInfo(lcStomp).noquote() << QStringLiteral("Handling %1 topic").arg(topic);
            if (!doc.isObject())
                throw std::runtime_error("a channel message must be a JSON object");
            _handleNotificationMessage(topic, doc.object());
        }
    } catch (const std::exception &e) {
        // The messages thrown above were encoded with toStdString, which writes UTF-8, so they are
        // read back the same way.
        qCWarning(lcStomp).noquote() << QStringLiteral("Error decoding message: ") +
                                            QString::fromUtf8(e.what());
        qCWarning(lcStomp).noquote() << QStringLiteral("Stack trace: ") +
                                            QStringLiteral("handleStompMessage(%1)").arg(topic);
    }
}

} // namespace realtime
