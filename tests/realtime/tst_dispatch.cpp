/*
 * Feeds hand-built broker messages into realtime::handleStompMessage and checks what each one
 * leaves behind: the followed lists, the open feed, the alert store, the stored topics, the inbox
 * dot and the log. These places hang off process-wide objects (the registry, the notice stream,
 * the global preferences, the open store), so init() rebuilds that state before each test and the
 * tests don't depend on each other's leftovers. The start is the same throughout: user 41 follows
 * channel 5 with 0 unread and channel 6 with 2, and most expected counts follow from these
 * numbers. Notices arrive on their channel's own topic, alerts on one shared topic, and the topic
 * is handed over beside the frame.
 */
#include "core/preferences.h"
#include "core/registry.h"
#include "modules/alert/controllers/alert_controller.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "realtime/realtime.h"
#include "realtime/stomp_dispatch.h"
#include "services/alert_store/alert_box.h"
#include "services/desktop/tray_service.h"
#include "services/notices/notice_stream.h"
#include "services/stomp/stomp_foreground.h"

#include "../common/full_disk.h"
#include "../common/log_capture.h"
#include "../common/notifier_access.h"
#include "../common/overlay_helpers.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The signed-in user. init() stores it as "userId", and the record keys expected below begin with
// it, as in 41_key_new_feed_5; change the number and those literal keys must change too.
constexpr qint64 kMe = 41;

// The subscription header is the same whatever the topic, so a test picks the topic through the
// second argument of handleStompMessage and not through the frame.
StompFrame frame(const QByteArray &body) {
    return StompFrame{"MESSAGE", {{"subscription", "sub-0"}}, body};
}

// Builds a notice that is consistent by default: the body's channelTopic is made from channelId,
// so notice(6, ...) names topic/ch-6 and is taken when it arrives there. Values in changes replace
// the default of the same key or add a new one, such as a sender.
QByteArray notice(qint64 channelId, const QString &id, const QString &createdAt, qint64 typeId = 1,
                  const QJsonObject &changes = {}) {
    QJsonObject body{{"id", id},
                     {"title", "ประกาศ"},
                     {"content", "**ด่วน** ประชุม"},
                     {"contentType", "TEXT"},
                     {"channelId", channelId},
                     {"channelTypeId", typeId},
                     {"channelTopic", QStringLiteral("topic/ch-%1").arg(channelId)},
                     {"createdAt", createdAt}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it->isUndefined())
            body.remove(it.key());
        else
            body.insert(it.key(), *it);
    }
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The envelope id is 99 for every alert built here, so records can't be told apart by it; the
// tests find them by type, channel and, for join requests, the requester. Passing an undefined
// createdAt leaves the field out altogether, which one of the bad-body rows needs.
QByteArray alert(const QString &type, const QJsonObject &data,
                 const QJsonValue &createdAt = QStringLiteral("2024-05-01T08:30:00.000Z")) {
    QJsonObject envelope{{"id", 99}, {"alertType", type}, {"data", data}};
    if (!createdAt.isUndefined())
        envelope.insert(QStringLiteral("createdAt"), createdAt);
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

// A followed channel as the lists hold it. Its topic has the same form as in notice(), which
// matters because a notice is matched against the topic its channel is followed under.
std::shared_ptr<Subscribe> subscription(qint64 channelId, qint64 unread, const QString &createdAt) {
    auto s = std::make_shared<Subscribe>();
    s->channelId = channelId;
    s->channelTypeId = 1;
    s->unreadCount = unread;
    s->channelTopic = QStringLiteral("topic/ch-%1").arg(channelId);
    s->createdAt = DateTime::parse(createdAt);
    return s;
}

const QString kAlertTopic = QStringLiteral("topic/alert-notification");
} // namespace

// The dispatch of broker messages into controllers, preferences and the alert store.
class TestDispatch : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Raised once per init(), so each test gets a folder of its own: the first run uses "1", the
    // second "2". The store and the preferences both live there, and a test can reopen its own
    // store by using the current number again.
    int m_run = 0;

    Registry &registry() { return Registry::global(); }
    AlertBox &box() { return *boxAlerts(); }
    NotifierController &notifier() { return *registry().find<NotifierController>(); }
    // Scans the whole store for the key and returns a copy. Changing the copy leaves the store as
    // it was until it is handed back with box().put(), which is how the tests mark a record as
    // read or answered.
    std::optional<AlertBoxHive> record(const QString &key) {
        for (const auto &r : box().readAll())
            if (r.id == key)
                return r;
        return std::nullopt;
    }

private Q_SLOTS:
    // Runs once for the whole class, while init() runs before each test, so the stages connected
    // here serve all the tests.
    void initTestCase() {
        realtime::install(); // the notice's stages, as at start-up
    }
    // The order matters: the old controllers go before their store is closed, and the new store,
    // user id and topics are in place before any new controller is looked up. Message ids such as
    // m-1 and m-9 come back in several tests, so the stream has to forget what it handled, or a
    // later test's notice would count as a repeat.
    void init() {
        NoticeStream::global().forget();
        registry().clear();
        // Objects released with deleteLater() are destroyed only when their deferred-delete events
        // are delivered. Delivering them here ends what the last test left queued before the next
        // store opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString dir = m_dir.filePath(QString::number(++m_run));
        closeBoxAlerts();
        QVERIFY(ensureBoxAlertInitialized(dir));
        Preferences::setGlobal(std::make_unique<Preferences>(dir + QStringLiteral("/prefs.json")));
        Preferences::global()->setInt(QStringLiteral("userId"), kMe);
        Preferences::global()->setBool(QStringLiteral("notifications_enabled"),
                                       false); // toasts have their own test
        // These two topics match the two followed channels set below. Tests that expect no change
        // check that the list still has 2 entries, and the removal tests expect just topic/ch-6 to
        // be left.
        Preferences::global()->setStringList(QStringLiteral("topics"),
                                             {QStringLiteral("topic/ch-5"), QStringLiteral("topic/ch-6")});
        registry().lazyPut<NotifierController>();
        registry().lazyPut<FeedController>();
        registry().lazyPut<HomeController>();
        registry().lazyPut<AlertController>();
        registry().find<FeedController>(); // the home screen shows the feed: its controller is up
        // The starting rows: channel 5 at index 0 with 0 unread, channel 6 at index 1 with 2.
        // Tests address rows by index, so a notice for channel 6 is looked for at index 0
        // afterwards, as it moves up.
        NotifierControllerTestAccess::publicList(notifier())
            .setItemList({subscription(5, 0, QStringLiteral("2024-05-01T08:00:00Z")),
                          subscription(6, 2, QStringLiteral("2024-05-01T07:00:00Z"))});
    }
    void cleanupTestCase() {
        stompWebSocketDeactivateForeground();
        registry().clear();
    }

    // The tap on row 0 opens channel 5 before the notice comes, and that is what keeps the count
    // at 0 in both the list and the record. The record is still written and the inbox dot still
    // lights, so an open channel silences the count and nothing else checked here.
    void noticeForTheOpenChannel() {
        notifier().onTapNotifierChannel(notifier().publicChannelPages().items().at(0), 0);
        realtime::handleStompMessage(
            frame(notice(5, QStringLiteral("m-1"), QStringLiteral("2024-05-01T09:00:00Z"))),
            QStringLiteral("topic/ch-5"));
        FeedController *feed = registry().find<FeedController>();
        QCOMPARE(feed->messagePages().rowCount(), 1);
        QCOMPARE(feed->messagePages().items().first()->id, QStringLiteral("m-1"));
        QCOMPARE(notifier().publicChannelPages().items().at(0)->unreadCount,
                 0); // not raised for the open channel
        const auto stored = record(QStringLiteral("41_key_new_feed_5"));
        QVERIFY(stored);
        QCOMPARE(stored->alertType, QStringLiteral("NEW_FEED"));
        QCOMPARE(stored->unreadCount, 0);
        QCOMPARE(stored->userId, kMe);
        QCOMPARE(stored->data->value(QStringLiteral("id")).toString(), QStringLiteral("m-1"));
        QVERIFY(registry().find<HomeController>()->isHasNewAlert());
    }

    // Channel 6 starts at index 1 with 2 unread. One notice makes it 2 + 1 = 3 and puts it at
    // index 0, and the stored record carries the same 3, taken after the raise and not before.
    void noticeRaisesTheCountAndMovesTheChannelUp() {
        realtime::handleStompMessage(
            frame(notice(6, QStringLiteral("m-7"), QStringLiteral("2024-05-01T10:00:00Z"))),
            QStringLiteral("topic/ch-6"));
        const auto items = notifier().publicChannelPages().items();
        QCOMPARE(items.at(0)->channelId, 6);
        QCOMPARE(items.at(0)->unreadCount, 3);
        QCOMPARE(items.at(0)->lastMessageId, QStringLiteral("m-7"));
        QCOMPARE(record(QStringLiteral("41_key_new_feed_6"))->unreadCount, 3);
    }

    // The record's key holds the user and the channel but no message id, so m-2 replaces m-1 under
    // 41_key_new_feed_6 and the store stays at one record.
    void twoNoticesLeaveOneRecord() {
        realtime::handleStompMessage(
            frame(notice(6, QStringLiteral("m-1"), QStringLiteral("2024-05-01T10:00:00Z"))),
            QStringLiteral("topic/ch-6"));
        AlertBoxHive read = *record(QStringLiteral("41_key_new_feed_6"));
        // Marked as read between the two notices so that the last check means something: the
        // second notice has to turn the flag back to unread.
        read.isRead = true;
        box().put(read.id, read);
        realtime::handleStompMessage(
            frame(notice(6, QStringLiteral("m-2"), QStringLiteral("2024-05-01T10:01:00Z"))),
            QStringLiteral("topic/ch-6"));
        QCOMPARE(box().count(), 1);
        const auto stored = record(QStringLiteral("41_key_new_feed_6"));
        QCOMPARE(stored->data->value(QStringLiteral("id")).toString(), QStringLiteral("m-2"));
        QVERIFY(!stored->isRead);
    }

    // Brokers deliver a message again (a reconnect, a lost acknowledgement): it counts once.
    void aRedeliveredNoticeIsHandledOnce() {
        // The very same bytes are delivered twice. The count goes from 2 to 3 and stays there;
        // then m-2, with a new id, brings it to 4. The read flag serves as a probe, since storing
        // the notice again would set the record back to unread.
        const QByteArray body = notice(6, QStringLiteral("m-1"), QStringLiteral("2024-05-01T10:00:00Z"));
        realtime::handleStompMessage(frame(body), QStringLiteral("topic/ch-6"));
        AlertBoxHive read = *record(QStringLiteral("41_key_new_feed_6"));
        read.isRead = true;
        box().put(read.id, read);
        // Capturing starts after the first delivery, so the single "was handled before" line
        // belongs to the repeat.
        LogCapture log;
        realtime::handleStompMessage(frame(body), QStringLiteral("topic/ch-6"));
        QCOMPARE(notifier().publicChannelPages().items().at(0)->unreadCount, 3);
        QVERIFY(record(QStringLiteral("41_key_new_feed_6"))->isRead); // not stored again
        QVERIFY2(log.count("was handled before") == 1, qPrintable(log.text()));
        // Another notice of the channel still counts.
        realtime::handleStompMessage(
            frame(notice(6, QStringLiteral("m-2"), QStringLiteral("2024-05-01T10:01:00Z"))),
            QStringLiteral("topic/ch-6"));
        QCOMPARE(notifier().publicChannelPages().items().at(0)->unreadCount, 4);
    }

    // Anyone with the broker's account can publish: a notice counts only for the channel whose
    // topic it came on, whatever channel its body names.
    void aNoticeForAnotherChannelsTopicIsDropped_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QJsonObject>("changes");
        QTest::newRow("names another followed channel, no topic")
            << "topic/ch-5" << QJsonObject{{"channelTopic", QJsonValue(QJsonValue::Undefined)}};
        QTest::newRow("names the topic of another channel")
            << "topic/ch-5" << QJsonObject{{"channelTopic", "topic/ch-6"}};
        // Here the body and the arrival topic agree with each other, so comparing those two would
        // let the notice through. It is dropped because channel 6 is followed under topic/ch-6,
        // not topic/ch-5. The next row makes the same point with a topic that belongs to no
        // followed channel.
        QTest::newRow("names the arrival topic but another channel")
            << "topic/ch-5" << QJsonObject{{"channelTopic", "topic/ch-5"}};
        QTest::newRow("a topic nobody knows, for a followed channel")
            << "topic/elsewhere" << QJsonObject{{"channelTopic", "topic/elsewhere"}};
    }
    void aNoticeForAnotherChannelsTopicIsDropped() {
        QFETCH(QString, topic);
        QFETCH(QJsonObject, changes);
        LogCapture log;
        realtime::handleStompMessage(
            frame(notice(6, QStringLiteral("m-9"), QStringLiteral("2024-05-01T10:00:00Z"), 1, changes)),
            topic);
        // A dropped notice moves nothing, so channel 5 is still at index 0 and channel 6 at index
        // 1 with its 2 unread. After the accepted notice at the end, channel 6 is at index 0 with
        // 3.
        QCOMPARE(notifier().publicChannelPages().items().at(0)->unreadCount, 0);
        QCOMPARE(notifier().publicChannelPages().items().at(1)->unreadCount, 2);
        QCOMPARE(notifier().publicChannelPages().items().at(1)->lastMessageId, std::nullopt);
        QCOMPARE(box().count(), 0);
        QVERIFY(!registry().find<HomeController>()->isHasNewAlert());
        QVERIFY2(log.count("came on a topic of another channel") == 1, qPrintable(log.text()));
        // The same notice on its own channel's topic is taken (a dropped one is not remembered).
        realtime::handleStompMessage(
            frame(notice(6, QStringLiteral("m-9"), QStringLiteral("2024-05-01T10:00:00Z"))),
            QStringLiteral("topic/ch-6"));
        // The accepted notice has the same id, m-9, as the dropped one. Were ids remembered before
        // the topic check, this one would be refused as a repeat and a forged message could block
        // the real one.
        QCOMPARE(notifier().publicChannelPages().items().at(0)->unreadCount, 3);
    }

    // The author's own notice updates his row, and is nothing new in his inbox.
    void ownNoticeLeavesNoRecordAndNoDot() {
        LogCapture log;
        realtime::handleStompMessage(
            frame(notice(6, QStringLiteral("m-4"), QStringLiteral("2024-05-01T10:00:00Z"), 1,
                         {{"sender", kMe}})),
            QStringLiteral("topic/ch-6"));
        // Index 0 is channel 6 by now: the user's own notice moves the row up and sets its last
        // message as any other would. What the sender field holds back is the record, the dot and
        // the refresh of the alert list.
        const auto row = notifier().publicChannelPages().items().at(0);
        QCOMPARE(row->lastMessageId, QStringLiteral("m-4"));
        QCOMPARE(box().count(), 0);
        QVERIFY(!registry().find<HomeController>()->isHasNewAlert());
        QCOMPARE(log.count("To refresh alert list..."), 0);
    }

    // Each owner takes its stage: toast, open feed, followed lists, record, inbox, in that order,
    // and the record keeps the count the followed lists answered.
    void theStagesRunInOrder() {
        QObject probes;
        QStringList seen;
        std::optional<qint64> countAtRecord;
        NoticeStream &stream = NoticeStream::global();
        const QStringList names{"toast", "feed", "lists", "record", "inbox"};
        // The probes subscribe from the last stage to the first, so the order seen can't come from
        // the order of subscribing; it has to come from the stage numbers. The names list must
        // have one entry per stage, in stage order, because the stage number is its index.
        for (int stage = NoticeStream::kStages - 1; stage >= 0; --stage)
            stream.subscribe(NoticeStream::Stage(stage), &probes, [&, stage](NoticeEvent &event) {
                seen << names.at(stage);
                if (NoticeStream::Stage(stage) == NoticeStream::Stage::Record)
                    countAtRecord = event.unreadCount;
            });
        LogCapture log;
        realtime::handleStompMessage(
            frame(notice(6, QStringLiteral("m-5"), QStringLiteral("2024-05-01T10:00:00Z"))),
            QStringLiteral("topic/ch-6"));
        QCOMPARE(seen, names);
        // By the Record stage the event already carries 2 + 1 = 3. The lists stage fills in the
        // count, so it has to run before the record is written, or the store would keep a number
        // the list doesn't show.
        QCOMPARE(countAtRecord, 3);
        QCOMPARE(log.count("To refresh alert list..."), 1);
        const QString lines = log.text();
        QVERIFY2(lines.indexOf("ChannelID: 6") < lines.indexOf("Update unread count..."), qPrintable(lines));
        // A context that went takes no more notices.
        stream.unsubscribe(&probes);
        // Emptied after the probes unsubscribed, so anything found in it after the second notice
        // would have come from a handler still connected.
        seen.clear();
        realtime::handleStompMessage(
            frame(notice(6, QStringLiteral("m-6"), QStringLiteral("2024-05-01T10:01:00Z"))),
            QStringLiteral("topic/ch-6"));
        QVERIFY(seen.isEmpty());
    }

    void invitationForSomebodyElseChangesNothing() {
        registry().lazyPut<ChannelController>();
        // The receivers hold 99 and not 41, so the invitation is ignored although it arrives on
        // the topic this user listens to: alerts for everybody share one topic, and each client
        // picks out its own.
        realtime::handleStompMessage(frame(alert(QStringLiteral("INVITE_JOIN_CHANNEL"),
                                                 {{"channelId", 7}, {"receivers", QJsonArray{99}}})),
                                     kAlertTopic);
        QCOMPARE(box().count(), 0);
        QVERIFY(!registry().find<HomeController>()->isHasNewAlert());
    }

    // User 41 is second in the receivers, so being anywhere in the list is enough. The record's
    // time is the envelope's createdAt and not the moment of arrival.
    void invitationIsStored() {
        realtime::handleStompMessage(
            frame(alert(QStringLiteral("INVITE_JOIN_CHANNEL"),
                        {{"channelId", 7}, {"channelName", "ก"}, {"receivers", QJsonArray{99, kMe}}})),
            kAlertTopic);
        const auto stored = record(QStringLiteral("41_key_invite_7"));
        QVERIFY(stored);
        QCOMPARE(stored->alertType, QStringLiteral("INVITE_JOIN_CHANNEL"));
        QCOMPARE(stored->createdAt->toIsoString(), QStringLiteral("2024-05-01T08:30:00.000Z"));
        // isAccepted is an optional, so this checks that it has no value, meaning not answered
        // yet; a stored false would fail here.
        QVERIFY(!stored->isAccepted);
    }

    // A disk that takes nothing more: notices still raise their channel's count, alerts still reach
    // the inbox, the user is told once (snackbar and tray tooltip), and everything that arrived is
    // stored once there is space; nothing stored before is touched.
    void aFullDiskLosesNothingThatArrives() {
        QVERIFY(!registry().find<HomeController>()->isHasNewAlert()); // the shell follows the store
        // This record is written while the disk still has room, under a key that none of the later
        // messages use. It is compared as a whole at the end, so a change to any compared field
        // would show.
        AlertBoxHive before;
        before.id = QStringLiteral("41_key_approve_join_3");
        before.alertType = QStringLiteral("APPROVE_JOIN_CHANNEL");
        before.userId = kMe;
        before.isRead = true;
        before.data = QJsonObject{{"channelId", 3}, {"channelName", "ข"}};
        QVERIFY(box().put(before.id, before));
        // Clears earlier snackbars, so the counts of exactly 1 below refer to what this test
        // causes.
        closeAllOverlays();
        FullDisk disk;
        // If the disk still took writes, the messages would be stored normally and the test would
        // show nothing about the failure, so it stops here in that case.
        QVERIFY(disk.isOn());
        realtime::handleStompMessage(
            frame(notice(6, QStringLiteral("m-9"), QStringLiteral("2024-05-01T10:00:00Z"))),
            QStringLiteral("topic/ch-6"));
        realtime::handleStompMessage(
            frame(alert(QStringLiteral("INVITE_JOIN_CHANNEL"),
                        {{"channelId", 7}, {"channelName", "ก"}, {"receivers", QJsonArray{99, kMe}}})),
            kAlertTopic);
        realtime::handleStompMessage(
            frame(notice(6, QStringLiteral("m-10"), QStringLiteral("2024-05-01T10:01:00Z"))),
            QStringLiteral("topic/ch-6"));
        // The QTRY macros run the event loop while they wait, so the store gets time to notice
        // that its writes fail.
        QTRY_VERIFY(!box().keepsNewAlerts());
        QCOMPARE(notifier().publicChannelPages().items().at(0)->unreadCount, 4);
        // Two notices for channel 6 give 2 + 2 = 4, and the store answers with that count while
        // nothing can be written, so readers see the new alerts before they reach the disk.
        QTRY_COMPARE(record(QStringLiteral("41_key_new_feed_6"))->unreadCount, 4);
        QVERIFY(record(QStringLiteral("41_key_invite_7")));
        QVERIFY(registry().find<HomeController>()->isHasNewAlert());
        // Three messages arrived while the disk was full, yet there is one snackbar: the user is
        // told about the state, not about each alert.
        QCOMPARE(snackbarTexts().filter(QStringLiteral("เก็บการแจ้งเตือนใหม่ไม่ได้")).size(), 1);
        QVERIFY(TrayService::global().toolTip().contains(QStringLiteral("เก็บการแจ้งเตือนใหม่ลงเครื่องไม่ได้")));

        disk.end();
        // The store tries again by itself after kRetryMs; the extra 3000 ms leave room for the
        // attempt to finish.
        QTRY_VERIFY_WITH_TIMEOUT(box().keepsNewAlerts(), AlertBox::kRetryMs + 3000);
        QCOMPARE(snackbarTexts().filter(QStringLiteral("เก็บการแจ้งเตือนได้แล้ว")).size(), 1);
        QVERIFY(!TrayService::global().toolTip().contains(QStringLiteral("เก็บการแจ้งเตือนใหม่ลงเครื่องไม่ได้")));
        // What a new start reads from the file.
        closeBoxAlerts();
        // m_run hasn't changed since init(), so this opens the same folder again. The close before
        // it is needed because the open store already gave these answers while the disk was full;
        // only a fresh opening shows that they reached the file.
        QVERIFY(ensureBoxAlertInitialized(m_dir.filePath(QString::number(m_run))));
        QCOMPARE(record(QStringLiteral("41_key_new_feed_6"))->unreadCount, 4);
        QVERIFY(record(QStringLiteral("41_key_invite_7")));
        QCOMPARE(*record(before.id), before);
        closeAllOverlays();
    }

    // A store that could not be opened at all (a data folder that cannot be written) is said at once.
    void noStoreIsSaid() {
        closeBoxAlerts();
        closeAllOverlays();
        // The lookup brings the home controller up, and that is when the missing store is
        // reported. init() registers it lazily, so the store can be closed first.
        registry().find<HomeController>();
        QCOMPARE(snackbarTexts().filter(QStringLiteral("เก็บการแจ้งเตือนใหม่ไม่ได้")).size(), 1);
        QVERIFY(TrayService::global().toolTip().contains(QStringLiteral("เก็บการแจ้งเตือนใหม่ลงเครื่องไม่ได้")));
        registry().clear(); // signed out: the next session says it again if it must
        QVERIFY(!TrayService::global().toolTip().contains(QStringLiteral("เก็บการแจ้งเตือนใหม่ลงเครื่องไม่ได้")));
        closeAllOverlays();
    }

    void approvalMarksTheInvitationAndFollows_data() {
        QTest::addColumn<bool>("invited");
        QTest::newRow("with an invitation") << true;
        QTest::newRow("without an invitation") << false;
    }
    // With an invitation the store ends with two records, since the approval has its own key and
    // doesn't replace the invitation; without one, just the approval is stored. Either way the
    // user ends up following the channel.
    void approvalMarksTheInvitationAndFollows() {
        QFETCH(bool, invited);
        if (invited)
            realtime::handleStompMessage(frame(alert(QStringLiteral("INVITE_JOIN_CHANNEL"),
                                                     {{"channelId", 8}, {"receivers", QJsonArray{kMe}}})),
                                         kAlertTopic);
        realtime::handleStompMessage(
            frame(alert(
                QStringLiteral("APPROVE_JOIN_CHANNEL"),
                {{"channelId", 8}, {"userId", kMe}, {"channelTopic", "topic/ch-8"}, {"channelName", "ข"}})),
            kAlertTopic);
        QVERIFY(record(QStringLiteral("41_key_approve_join_8")));
        QCOMPARE(box().count(), invited ? 2 : 1);
        if (invited) {
            const auto invitation = record(QStringLiteral("41_key_invite_8"));
            QVERIFY(invitation->isRead);
            QCOMPARE(invitation->isAccepted, true);
            // The invitation's stored data is changed too, beside the isRead and isAccepted flags,
            // so the record itself says that the channel is followed.
            QCOMPARE(invitation->data->value(QStringLiteral("isSubscribed")), QJsonValue(true));
        }
        // The new topic goes to the end, after topic/ch-5 and topic/ch-6. It must reach both this
        // stored list and the topics of the running connection.
        QCOMPARE(Preferences::global()->getStringList(QStringLiteral("topics"))->last(),
                 QStringLiteral("topic/ch-8"));
        QVERIFY(stompWebSocketTopics().contains(QStringLiteral("topic/ch-8")));
    }

    // Removed from the open channel, or the open channel closed: the feed closes, the topic goes.
    void removalFromTheOpenChannel_data() {
        QTest::addColumn<QString>("alertType");
        QTest::addColumn<QString>("key");
        QTest::newRow("removed from it") << QStringLiteral("ADMIN_REMOVE_CHANNEL_MEMBER")
                                         << QStringLiteral("41_key_admin_remove_channel_member_5");
        QTest::newRow("closed by its creator")
            << QStringLiteral("ADMIN_REMOVE_CHANNEL") << QStringLiteral("41_key_admin_remove_channel_5");
    }
    void removalFromTheOpenChannel() {
        QFETCH(QString, alertType);
        QFETCH(QString, key);
        notifier().onTapNotifierChannel(notifier().publicChannelPages().items().at(0), 0);
        QCOMPARE(notifier().activeChannelID(), 5);
        // One body serves both alert types: it has the userId of the removed member and the
        // receivers of a closed channel. User 41 is second among the receivers, so again the place
        // in the list doesn't matter.
        realtime::handleStompMessage(frame(alert(alertType, {{"channelId", 5},
                                                             {"userId", kMe},
                                                             {"receivers", QJsonArray{7, kMe}},
                                                             {"channelTopic", "topic/ch-5"},
                                                             {"channelTypeId", 1}})),
                                     kAlertTopic);
        QVERIFY(!notifier().activeChannelID());
        QCOMPARE(*Preferences::global()->getStringList(QStringLiteral("topics")),
                 QStringList{QStringLiteral("topic/ch-6")});
        QVERIFY(!stompWebSocketTopics().contains(QStringLiteral("topic/ch-5")));
        QVERIFY(record(key));
        QVERIFY(registry().find<HomeController>()->isHasNewAlert());
    }

    // A join request reaches the channel's creator; a rejection reaches the one who asked. Neither
    // changes what the user follows.
    void joinRequestsAndRejections_data() {
        QTest::addColumn<QString>("alertType");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("key"); // empty: nothing is stored
        // The base request names neither a creator nor a user. The rows add createrId to requests
        // and userId to rejections, because those are the fields that decide whom each type is
        // for; 41 gets a record and 99 doesn't.
        const QJsonObject request{{"channelId", 7}, {"channelName", "ค"}, {"requesterNameTh", "สมชาย"}};
        QJsonObject toMe = request, toOther = request;
        toMe.insert(QStringLiteral("createrId"), kMe);
        toOther.insert(QStringLiteral("createrId"), 99);
        QTest::newRow("request to my channel")
            << QStringLiteral("REQUEST_JOIN_CHANNEL") << toMe << QStringLiteral("41_key_request_join_7");
        QTest::newRow("request to another's channel")
            << QStringLiteral("REQUEST_JOIN_CHANNEL") << toOther << QString();
        // A request that doesn't say who created the channel is ignored, not taken as meant for
        // this user.
        QTest::newRow("request without a creator")
            << QStringLiteral("REQUEST_JOIN_CHANNEL") << request << QString();
        QJsonObject rejectMe = request, rejectOther = request;
        rejectMe.insert(QStringLiteral("userId"), kMe);
        rejectOther.insert(QStringLiteral("userId"), 99);
        QTest::newRow("my request rejected")
            << QStringLiteral("REJECT_JOIN_CHANNEL") << rejectMe << QStringLiteral("41_key_reject_join_7");
        QTest::newRow("another's request rejected")
            << QStringLiteral("REJECT_JOIN_CHANNEL") << rejectOther << QString();
    }
    void joinRequestsAndRejections() {
        QFETCH(QString, alertType);
        QFETCH(QJsonObject, data);
        QFETCH(QString, key);
        realtime::handleStompMessage(frame(alert(alertType, data)), kAlertTopic);
        QCOMPARE(box().count(), key.isEmpty() ? 0 : 1);
        if (!key.isEmpty()) {
            const auto stored = record(key);
            QVERIFY(stored);
            QCOMPARE(stored->alertType, alertType);
            QCOMPARE(stored->data->value(QStringLiteral("channelName")).toString(), QStringLiteral("ค"));
            QVERIFY(!stored->isRead);
        }
        // The dot follows the store in both directions: lit when a record was kept, dark when the
        // alert was for somebody else.
        QCOMPARE(registry().find<HomeController>()->isHasNewAlert(), !key.isEmpty());
        QCOMPARE(Preferences::global()->getStringList(QStringLiteral("topics"))->size(), 2);
    }

    // Two people asking to join the same channel: each request is a record of its own, and the
    // first one's answer is not overwritten by the second one's request.
    void twoRequestersKeepTheirOwnRecords() {
        // Here userId is the person asking, and it becomes the last part of the key, as in
        // 41_key_request_join_7_501. Requests without it, as in the rows above, are stored under
        // 41_key_request_join_7.
        const auto request = [](qint64 requester, const char *name) {
            return alert(QStringLiteral("REQUEST_JOIN_CHANNEL"), QJsonObject{{"channelId", 7},
                                                                             {"channelName", "ค"},
                                                                             {"createrId", kMe},
                                                                             {"userId", requester},
                                                                             {"requesterNameTh", name}});
        };
        realtime::handleStompMessage(frame(request(501, "สมชาย")), kAlertTopic);
        auto first = record(QStringLiteral("41_key_request_join_7_501"));
        QVERIFY(first);
        // The answer is what a shared key would lose: the request of 502 would replace this record
        // with an unanswered one. With separate keys the first keeps its true and the second
        // starts with no answer.
        first->isAccepted = true; // answered by the creator
        QVERIFY(box().put(first->id, *first));
        realtime::handleStompMessage(frame(request(502, "สมหญิง")), kAlertTopic);
        QCOMPARE(box().count(), 2);
        const auto kept = record(QStringLiteral("41_key_request_join_7_501"));
        QVERIFY(kept);
        QCOMPARE(kept->isAccepted, std::optional<bool>(true));
        QCOMPARE(kept->data->value(QStringLiteral("requesterNameTh")).toString(), QStringLiteral("สมชาย"));
        const auto second = record(QStringLiteral("41_key_request_join_7_502"));
        QVERIFY(second);
        QVERIFY(!second->isAccepted);
        QCOMPARE(second->data->value(QStringLiteral("requesterNameTh")).toString(), QStringLiteral("สมหญิง"));
    }

    // Without a stored user id the notice is still shown and kept, under the key such records have.
    void noticeWithoutAStoredUserId() {
        // With the id gone, the key starts with "null" in place of 41 and the record's userId
        // stays empty. The list still goes from 2 to 3, since counting doesn't depend on knowing
        // the user.
        Preferences::global()->remove(QStringLiteral("userId"));
        realtime::handleStompMessage(
            frame(notice(6, QStringLiteral("m-3"), QStringLiteral("2024-05-01T10:00:00Z"))),
            QStringLiteral("topic/ch-6"));
        QCOMPARE(notifier().publicChannelPages().items().at(0)->unreadCount, 3);
        const auto stored = record(QStringLiteral("null_key_new_feed_6"));
        QVERIFY(stored);
        QVERIFY(!stored->userId);
        QCOMPARE(stored->unreadCount, 3);
    }

    // A removal closes the open feed only when it is about the open channel.
    void removalOfAnotherChannelKeepsTheOpenOne_data() {
        QTest::addColumn<QString>("alertType");
        QTest::newRow("removed from a channel") << QStringLiteral("ADMIN_REMOVE_CHANNEL_MEMBER");
        QTest::newRow("channel closed") << QStringLiteral("ADMIN_REMOVE_CHANNEL");
    }
    void removalOfAnotherChannelKeepsTheOpenOne() {
        QFETCH(QString, alertType);
        // Row 1 is channel 6, while the removal below is about channel 5. The open channel has to
        // stay 6 even though topic/ch-5 leaves the stored topics and the removal is recorded.
        notifier().onTapNotifierChannel(notifier().publicChannelPages().items().at(1), 1);
        QCOMPARE(notifier().activeChannelID(), 6);
        realtime::handleStompMessage(frame(alert(alertType, {{"channelId", 5},
                                                             {"userId", kMe},
                                                             {"receivers", QJsonArray{kMe}},
                                                             {"channelTopic", "topic/ch-5"},
                                                             {"channelTypeId", 1}})),
                                     kAlertTopic);
        QCOMPARE(box().count(), 1); // the removal is kept
        QCOMPARE(notifier().activeChannelID(), 6);
        QCOMPARE(*Preferences::global()->getStringList(QStringLiteral("topics")),
                 QStringList{QStringLiteral("topic/ch-6")});
    }

    // An empty receivers list means nobody, not everybody: channel 5 stays followed and no record
    // is made.
    void closedChannelWithNoReceiversChangesNothing() {
        realtime::handleStompMessage(frame(alert(QStringLiteral("ADMIN_REMOVE_CHANNEL"),
                                                 {{"channelId", 5}, {"receivers", QJsonArray{}}})),
                                     kAlertTopic);
        QCOMPARE(box().count(), 0);
        QCOMPARE(Preferences::global()->getStringList(QStringLiteral("topics"))->size(), 2);
    }

    void subscriberCounts() {
        const QByteArray body = R"({"channelId":6,"subscribeCount":120})";
        realtime::handleStompMessage(frame(body), QStringLiteral("topic/subscribe-count"));
        // Without a channel directory nothing is updated, not even the followed lists.
        QCOMPARE(notifier().publicChannelPages().items().at(1)->subscribeCount, std::nullopt);
        registry().lazyPut<ChannelController>();
        // The test keeps its own shared pointer to the channel it puts in the directory, so the
        // update made through the controller can be read here without asking the directory again.
        auto channel = std::make_shared<Channel>();
        channel->channelId = 6;
        registry().find<ChannelController>()->internalDirectoryPages().setItemList({channel});
        realtime::handleStompMessage(frame(body), QStringLiteral("topic/subscribe-count"));
        QCOMPARE(channel->subscribeCount, 120);
        QCOMPARE(notifier().publicChannelPages().items().at(1)->subscribeCount, 120);
    }

    void badBodiesAreDropped_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no body") << "topic/ch-5" << QByteArray() << "Received empty message from topic/ch-5";
        // The bytes 0xFF and 0xFE can't occur in UTF-8, so the body must be refused before it is
        // parsed as JSON.
        QTest::newRow("invalid UTF-8")
            << "topic/ch-5" << QByteArray("{\"title\":\"\xff\xfe\"}") << "is not UTF-8";
        QTest::newRow("not JSON") << "topic/ch-5" << QByteArray("hello")
                                  << "Error decoding message: not JSON";
        QTest::newRow("notice is a list") << "topic/ch-5" << QByteArray("[1]") << "must be a JSON object";
        QTest::newRow("notice field of the wrong type")
            << "topic/ch-5" << QByteArray(R"({"channelId":"5","title":"t"})")
            << "\"channelId\" must be an integer";
        QTest::newRow("alert is a list")
            << kAlertTopic << QByteArray("[]") << "an alert must be a JSON object";
        // In this row and the ones like it the alert is addressed to user 41, so it can't be
        // dropped merely for being somebody else's; the fault in the body has to be what stops it.
        QTest::newRow("alert without createdAt")
            << kAlertTopic
            << alert(QStringLiteral("INVITE_JOIN_CHANNEL"),
                     {{"channelId", 7}, {"receivers", QJsonArray{kMe}}}, QJsonValue::Undefined)
            << "Alert dropped";
        QTest::newRow("alert createdAt not a date")
            << kAlertTopic
            << alert(QStringLiteral("INVITE_JOIN_CHANNEL"),
                     {{"channelId", 7}, {"receivers", QJsonArray{kMe}}}, QStringLiteral("yesterday"))
            << "Alert dropped";
        QTest::newRow("alert payload of the wrong type")
            << kAlertTopic
            << alert(QStringLiteral("APPROVE_JOIN_CHANNEL"), {{"channelId", "8"}, {"userId", kMe}})
            << "\"channelId\" must be an integer";
        QTest::newRow("alert data not an object")
            << kAlertTopic << QByteArray(R"({"alertType":"INVITE_JOIN_CHANNEL","data":[1]})")
            << "Alert dropped";
        QTest::newRow("count not an integer")
            << "topic/subscribe-count" << QByteArray(R"({"channelId":"6","subscribeCount":1})")
            << "needs the integers";
        // Both fields are proper integers here, so the type check passes and the range check has
        // to refuse the value.
        QTest::newRow("count below zero")
            << "topic/subscribe-count" << QByteArray(R"({"channelId":6,"subscribeCount":-3})")
            << "a subscriber count cannot be negative";
    }
    void badBodiesAreDropped() {
        QFETCH(QString, topic);
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        // A subscriber count is ignored when there is no channel directory, so without this setup
        // the count rows would leave the numbers alone for the wrong reason.
        registry().lazyPut<ChannelController>();
        auto channel = std::make_shared<Channel>();
        channel->channelId = 6;
        registry().find<ChannelController>()->internalDirectoryPages().setItemList({channel});
        LogCapture log;
        realtime::handleStompMessage(frame(body), topic);
        // At least one matching line is enough, since a bad body may be mentioned more than once.
        // The checks after it cover every row alike: no record, channel 6 still at index 1 with 2
        // unread, both topics kept and no subscriber count set.
        QVERIFY2(log.count(logged) >= 1, qPrintable(log.text()));
        QCOMPARE(box().count(), 0);
        QCOMPARE(notifier().publicChannelPages().items().at(1)->unreadCount, 2);
        QCOMPARE(Preferences::global()->getStringList(QStringLiteral("topics"))->size(), 2);
        QCOMPARE(channel->subscribeCount, std::nullopt);
        QCOMPARE(notifier().publicChannelPages().items().at(1)->subscribeCount, std::nullopt);
    }
};

// Starts a QCoreApplication without a GUI, so no display is needed; snackbars and the tray are
// checked through the text their services hold.
QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_dispatch.moc"
