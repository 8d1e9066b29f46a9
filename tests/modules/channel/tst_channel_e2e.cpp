// The channel directory and a channel's administration end to end: a signed-in client in this
// process, driven through its screens, against a private reference backend and the broker, with a
// real notification server for toasts. The other people concerned run their own clients, each in its
// own process on the same desktop (e2e_peer_client); what they are told is also read from the broker.

#include "../../common/end_to_end.h"
#include "../../common/log_capture.h"
#include "../../common/peer_client.h"
#include "../../common/test_support.h"

#include "core/preferences.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/create_channel/controllers/create_channel_controller.h"
#include "modules/create_channel/providers/create_channel_provider.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/feed/controllers/feed_group_member_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_client.h"
#include "services/stomp/stomp_foreground.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr qint64 kMe = 4;        // follows few public channels
constexpr qint64 kNeighbour = 3; // another person, who does not follow the open channel yet
const QString kOpenChannel = QStringLiteral("สาธารณสุขจังหวัดภูผาแก้ว");     // public, no approval
const QString kApprovalChannel = QStringLiteral("เฝ้าระวังโรคไข้เลือดออก"); // public, needs approval
} // namespace

class TestChannelEndToEnd : public QObject {
    Q_OBJECT

    EndToEnd m_e2e;
    DevBackend &m_backend = m_e2e.backend;

    ChannelController &channels() { return *Registry::global().find<ChannelController>(); }
    NotifierController &notifier() { return *Registry::global().find<NotifierController>(); }
    QQuickItem *item(const QString &name) const { return m_e2e.item(name); }
    QStringList topics() {
        return Preferences::global()->getStringList(QStringLiteral("topics")).value_or(QStringList());
    }
    std::shared_ptr<Channel> listed(const QString &name) {
        for (const auto &c : channels().publicDirectoryPages().items())
            if (c->channelName == name)
                return c;
        return nullptr;
    }
    QQuickItem *followButton(qint64 channelId) {
        QQuickItem *row = item(QStringLiteral("directoryRow:%1").arg(channelId));
        return row ? findVisibleItem(row, QStringLiteral("followButton")) : nullptr;
    }
    QString buttonText(qint64 channelId) {
        QQuickItem *button = followButton(channelId);
        return button ? button->property("label").toString() : QString();
    }
    void click(QQuickItem *target) { clickItem(m_e2e.window, target); }
    /// Types @p text into the field with the focus, as an input method commits Thai text.
    static void typeText(const QString &text) {
        QObject *focus = QGuiApplication::focusObject();
        QVERIFY(focus);
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(focus, &event);
    }
    /// Shows the directory row of @p channelId (the list scrolls to it).
    void reveal(qint64 channelId) {
        QQuickItem *list = item(QStringLiteral("directoryList:1"));
        QVERIFY(list);
        const auto &items = channels().publicDirectoryPages().items();
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->channelId == channelId)
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 1));
        QTRY_VERIFY(followButton(channelId));
    }
    bool toastWith(const QString &text, qsizetype from) { return m_e2e.toastSince(text, from); }
    int post(qint64 channelId, const QString &content) { return m_e2e.post(channelId, content); }

private Q_SLOTS:
    // A script error of a view is a fault of that view, even when the screen still looks right.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError"))); }

    void initTestCase() {
        if (const QString missing = m_e2e.startDesktop(); !missing.isEmpty())
            OVU_PEER_MISSING(qPrintable(missing));
        QVERIFY(m_e2e.startClient(kMe));
        QTRY_VERIFY_WITH_TIMEOUT(stompForegroundClient().state() == StompClient::State::Connected, 15000);
        Registry::global().find<HomeController>()->navigationBottomTapped(HomeController::NewsPage);
        QTRY_VERIFY_WITH_TIMEOUT(channels().publicDirectoryPages().hasItemList(), 10000);
        QTRY_VERIFY(listed(kOpenChannel) && listed(kApprovalChannel));
    }
    void cleanupTestCase() { m_e2e.stop(); }

    // Following a public channel without approval: the row says so, its topic is stored once, the
    // broker connection brings its notices (toast, unread count), and another person's follow
    // rolls the follower count.
    void followingAnOpenChannel() {
        const auto channel = listed(kOpenChannel);
        const qint64 id = *channel->channelId;
        const QString topic = *channel->channelTopic;
        QVERIFY(!channel->isSubscribed.value_or(false));
        reveal(id);
        QCOMPARE(buttonText(id), QStringLiteral("ติดตาม"));
        QSignalSpy reconnected(&stompForegroundClient(), &StompClient::connected);
        QSignalSpy subscribed(&stompForegroundClient(), &StompClient::subscribed);
        click(followButton(id));
        QTRY_COMPARE_WITH_TIMEOUT(buttonText(id), QStringLiteral("ติดตามแล้ว"), 10000);
        QCOMPARE(topics().count(topic), 1);
        // Subscribed on the live connection: no reconnect, no gap.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(subscribed.cbegin(), subscribed.cend(),
                        [&](const QList<QVariant> &s) { return s.at(1) == QLatin1Char('/') + topic; }),
            10000);
        QCOMPARE(reconnected.count(), 0);
        // The followed list reloads with it.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(notifier().publicChannelPages().items().begin(),
                                             notifier().publicChannelPages().items().end(),
                                             [&](const auto &s) { return s->channelId == id; }),
                                 10000);

        // A notice to it arrives: toast and unread count.
        const qsizetype toasts = m_e2e.desktop->toasts().size();
        QVERIFY(m_e2e.postUntil(id, QStringLiteral("ประกาศทดสอบ %1"),
                                [&] { return toastWith(QStringLiteral("ประกาศทดสอบ"), toasts); }));
        QTRY_VERIFY(std::any_of(
            notifier().publicChannelPages().items().begin(), notifier().publicChannelPages().items().end(),
            [&](const auto &s) { return s->channelId == id && s->unreadCount.value_or(0) > 0; }));

        // Another person follows: the count rolls through the broker.
        // (The count message of this client's own follow went out while its connection restarted.)
        const QString mine = m_backend.session(kMe);
        const qint64 before = m_backend.channelNamed(kMe, kOpenChannel, mine)
                                  .value(QStringLiteral("subscribeCount"))
                                  .toInteger();
        const QString neighbour = m_backend.session(kNeighbour);
        const auto followed = m_backend.call("POST", QStringLiteral("/subscribes"),
                                             QJsonObject{{QStringLiteral("googleUserId"), kNeighbour},
                                                         {QStringLiteral("channelId"), id},
                                                         {QStringLiteral("isWaitApprove"), false}},
                                             neighbour);
        QVERIFY(followed.status == 200 || followed.status == 201);
        QTRY_COMPARE_WITH_TIMEOUT(channel->subscribeCount.value_or(0), before + 1, 10000);
        QQuickItem *count = findVisibleItem(item(QStringLiteral("directoryRow:%1").arg(id)),
                                            QStringLiteral("directoryFollowers"));
        QVERIFY(count);
        QTRY_COMPARE(count->property("value").toLongLong(), before + 1);
    }

    // A channel that needs approval: the request carries true, "Request Sent" shows, the row waits,
    // the topics and the followed list stay; the creator is told through the broker.
    void askingToJoin() {
        const auto broker = TestBroker::fromEnvironment();
        TopicListener creator(*broker);
        QVERIFY(creator.listen({QStringLiteral("topic/alert-notification")}));
        const auto channel = listed(kApprovalChannel);
        const qint64 id = *channel->channelId;
        const QStringList topicsBefore = topics();
        const int followedBefore = notifier().publicChannelPages().rowCount();
        reveal(id);
        click(followButton(id));
        QTRY_COMPARE_WITH_TIMEOUT(buttonText(id), QStringLiteral("รออนุมัติ"), 10000);
        bool requestSent = false;
        for (int row = 0; row < OverlayService::global().rowCount(); ++row)
            requestSent = requestSent ||
                          OverlayService::global()
                                  .data(OverlayService::global().index(row), OverlayService::PropertiesRole)
                                  .toMap()
                                  .value(QStringLiteral("title")) == QStringLiteral("Request Sent");
        QVERIFY(requestSent);
        QCOMPARE(topics(), topicsBefore);
        QVERIFY(creator.waitFor(QStringLiteral("topic/alert-notification")));
        const QJsonObject alert = creator.on(QStringLiteral("topic/alert-notification")).first();
        QCOMPARE(alert.value(QStringLiteral("alertType")).toString(), QStringLiteral("REQUEST_JOIN_CHANNEL"));
        QCOMPARE(
            alert.value(QStringLiteral("data")).toObject().value(QStringLiteral("channelId")).toInteger(),
            id);
        // A tap on a waiting row opens nothing.
        click(item(QStringLiteral("directoryRow:%1").arg(id)));
        QTest::qWait(200);
        QCOMPARE(Registry::global().find<HomeController>()->navBottomSelectedIndex(),
                 int(HomeController::NewsPage));
        QCOMPARE(notifier().publicChannelPages().rowCount(), followedBefore);
    }

    // A tap on a followed row shows the followed channels with its section open and opens it.
    void tappingAFollowedRowOpensIt() {
        const auto channel = listed(kOpenChannel);
        const qint64 id = *channel->channelId;
        reveal(id);
        QQuickItem *row = item(QStringLiteral("directoryRow:%1").arg(id));
        QVERIFY(row);
        QTest::mouseClick(m_e2e.window, Qt::LeftButton, {},
                          row->mapToScene(QPointF(20, row->height() - 12)).toPoint());
        QTRY_COMPARE(Registry::global().find<HomeController>()->navBottomSelectedIndex(),
                     int(HomeController::HomePage));
        QVERIFY(notifier().publicSectionExpanded());
        QVERIFY(!notifier().internalSectionExpanded());
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(id));
        Registry::global().find<HomeController>()->navigationBottomTapped(HomeController::NewsPage);
    }

    // Creating an internal channel that needs approval, for one facility, inviting one person, through
    // the sheet as a user would: the channel is followed and listed, its notices arrive, and the
    // invitee is told through the broker.
    void creatingAChannelThroughTheSheet() {
        const auto broker = TestBroker::fromEnvironment();
        TopicListener invitee(*broker);
        QVERIFY(invitee.listen({QStringLiteral("topic/alert-notification")}));
        Registry::global().find<HomeController>()->navigationBottomTapped(HomeController::HomePage);
        QTRY_VERIFY(item(QStringLiteral("createChannelButton")));
        click(item(QStringLiteral("createChannelButton")));
        QTRY_VERIFY(item(QStringLiteral("channelNameField")));
        CreateChannelController *create = Registry::global().find<CreateChannelController>();
        QTRY_VERIFY(create->hospitalList().has_value());

        // An empty form: red borders, nothing sent, still step 1.
        click(item(QStringLiteral("createChannelNext")));
        QTRY_VERIFY(!create->isValidChannelName());
        QCOMPARE(create->activeStep(), 1);

        click(item(QStringLiteral("channelNameField")));
        typeText(QStringLiteral("ทีมห้องผ่าตัด OR"));
        click(item(QStringLiteral("channelDescField")));
        typeText(QStringLiteral("ตารางผ่าตัดประจำวัน"));
        QCOMPARE(create->nameText(), QStringLiteral("ทีมห้องผ่าตัด OR"));
        // Escape with a half-filled form asks first; keeping on editing keeps everything typed.
        QTest::keyClick(m_e2e.window, Qt::Key_Escape);
        QTRY_VERIFY(item(QStringLiteral("discardInput")));
        QVERIFY(item(QStringLiteral("channelNameField")));
        click(item(QStringLiteral("confirmCancel")));
        QTRY_VERIFY(!item(QStringLiteral("discardInput")));
        QVERIFY(item(QStringLiteral("channelNameField")));
        QCOMPARE(Registry::global().find<CreateChannelController>(), create);
        QCOMPARE(create->nameText(), QStringLiteral("ทีมห้องผ่าตัด OR"));
        click(item(QStringLiteral("internalTypeCard")));
        QTRY_VERIFY(item(QStringLiteral("hospcodeItem:0")));
        // Showing the list chooses nothing (the closed filter sheet of step 2 builds no rows).
        QTest::qWait(200);
        QCOMPARE(create->countSelectedHospcode(), 0);
        click(item(QStringLiteral("hospcodeItem:0")));
        QTRY_COMPARE(create->countSelectedHospcode(), 1);

        QVERIFY(create->checkboxReqAprvJoinValue());
        click(item(QStringLiteral("createChannelNext")));
        QVERIFY2(QTest::qWaitFor([&] { return create->activeStep() == 2; }, 5000),
                 qPrintable(QStringLiteral("name %1 (%2), description %3 (%4), type %5, facilities %6")
                                .arg(create->isValidChannelName())
                                .arg(create->nameText())
                                .arg(create->isValidChannelDesc())
                                .arg(create->descText())
                                .arg(create->isValidChannelType())
                                .arg(create->countSelectedHospcode())));
        QTRY_VERIFY_WITH_TIMEOUT(create->invitePages().rowCount() > 0, 10000);
        const auto person = create->invitePages().items().first();
        QTRY_VERIFY(item(QStringLiteral("inviteUser:%1").arg(*person->googleUserId)));
        click(item(QStringLiteral("inviteUser:%1").arg(*person->googleUserId)));
        QCOMPARE(create->selectedUsers().size(), 1);

        const int posts = int(m_backend.output().count("Post /api/v1/channels -> 201"));
        click(item(QStringLiteral("createChannelNext")));
        // Escape while the channel is being made: the sheet stays for the answer, asks nothing.
        QVERIFY(create->isWorking());
        QTest::keyClick(m_e2e.window, Qt::Key_Escape);
        QVERIFY(item(QStringLiteral("createChannelView")));
        QVERIFY(!item(QStringLiteral("discardInput")));
        QTRY_VERIFY_WITH_TIMEOUT(!Registry::global().isRegistered<CreateChannelController>(),
                                 10000); // closed
        QCOMPARE(int(m_backend.output().count("Post /api/v1/channels -> 201")), posts + 1);
        const QString topic = channelTopicOf(QStringLiteral("ทีมห้องผ่าตัด OR"));
        QCOMPARE(topic, QStringLiteral("topic/ทีมห้องผ่าตัด-or"));
        QCOMPARE(topics().count(topic), 1);

        // In the followed internal section and followed in the directory.
        std::shared_ptr<Subscribe> followed;
        QTRY_VERIFY_WITH_TIMEOUT((followed = [&]() -> std::shared_ptr<Subscribe> {
                                     for (const auto &s : notifier().internalChannelPages().items())
                                         if (s->channelTopic == topic)
                                             return s;
                                     return nullptr;
                                 }()),
                                 15000);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(channels().internalDirectoryPages().items().begin(),
                                             channels().internalDirectoryPages().items().end(),
                                             [&](const auto &c) {
                                                 return c->channelTopic == topic &&
                                                        c->isSubscribed.value_or(false);
                                             }),
                                 15000);
        // The invitee is told.
        QVERIFY(invitee.waitFor(QStringLiteral("topic/alert-notification")));
        bool invited = false;
        for (const QJsonObject &alert : invitee.on(QStringLiteral("topic/alert-notification")))
            invited = invited ||
                      (alert.value(QStringLiteral("alertType")) == QStringLiteral("INVITE_JOIN_CHANNEL") &&
                       alert.value(QStringLiteral("data"))
                           .toObject()
                           .value(QStringLiteral("receivers"))
                           .toArray()
                           .contains(QJsonValue(*person->googleUserId)));
        QVERIFY(invited);
        // Its notices reach the creator.
        QTRY_VERIFY_WITH_TIMEOUT(stompWebSocketTopics().contains(topic) &&
                                     stompForegroundClient().state() == StompClient::State::Connected,
                                 15000);
        // Its notices reach the creator: listed as the channel's newest, never toasted back to their
        // author nor counted unread.
        const qsizetype toasts = m_e2e.desktop->toasts().size();
        const qint64 created = *followed->channelId;
        QVERIFY(m_e2e.postUntil(created, QStringLiteral("ผ่าตัดห้อง 3 เลื่อน %1"), [&] {
            const auto now = this->followed(created);
            return now &&
                   now->lastMessageContent.value_or(QString()).contains(QStringLiteral("ผ่าตัดห้อง 3 เลื่อน"));
        }));
        QCOMPARE(this->followed(created)->unreadCount.value_or(0), 0);
        QTest::qWait(500);
        QVERIFY(!toastWith(QStringLiteral("ผ่าตัดห้อง 3 เลื่อน"), toasts));
        Registry::global().find<HomeController>()->navigationBottomTapped(HomeController::NewsPage);
    }

    /// Opens followed channel @p name on the home page; answers its id (0 when it is not followed or
    /// did not open).
    qint64 openFollowed(const QString &name) {
        Registry::global().find<HomeController>()->navigationBottomTapped(HomeController::HomePage);
        qint64 id = 0;
        const bool followed = QTest::qWaitFor(
            [&] {
                for (const PagedList<Subscribe> *list :
                     {&notifier().publicChannelPages(), &notifier().internalChannelPages()})
                    for (const auto &s : list->items())
                        if (s->channelName == name && s->channelId)
                            id = *s->channelId;
                return id != 0;
            },
            10000);
        if (!followed)
            return 0;
        notifier().tapChannel(id);
        return QTest::qWaitFor([&] { return notifier().activeChannelID() == id; }, 5000) ? id : 0;
    }
    /// The followed-list record of channel @p id, or null.
    std::shared_ptr<Subscribe> followed(qint64 id) {
        for (const PagedList<Subscribe> *list :
             {&notifier().publicChannelPages(), &notifier().internalChannelPages()})
            for (const auto &s : list->items())
                if (s->channelId == id)
                    return s;
        return nullptr;
    }
    /// Whether a peer's client no longer has channel @p id: not open, not listed, its topic neither
    /// stored nor subscribed.
    static bool peerLetGo(PeerClient &peer, qint64 id, const QString &topic) {
        const QJsonObject state = peer.state();
        return !state.isEmpty() && state.value(QStringLiteral("active")).isNull() &&
               !state.value(QStringLiteral("followed")).toArray().contains(id) &&
               !state.value(QStringLiteral("topics")).toArray().contains(topic) &&
               !state.value(QStringLiteral("subscribed")).toArray().contains(topic);
    }
    /// Whether the dialog @p name is open.
    static bool dialogShown(const QString &name) {
        const auto entries = OverlayService::global().entries();
        return std::any_of(entries.cbegin(), entries.cend(),
                           [&](const QVariantMap &e) { return e.value(QStringLiteral("name")) == name; });
    }
    /// The alerts of @p type seen on the broker so far.
    static QList<QJsonObject> alerts(TopicListener &listener, const QString &type) {
        QList<QJsonObject> out;
        for (const QJsonObject &a : listener.on(QStringLiteral("topic/alert-notification")))
            if (a.value(QStringLiteral("alertType")).toString() == type)
                out << a.value(QStringLiteral("data")).toObject();
        return out;
    }

    // A follower who did not create the channel: four menu entries, members without remove buttons.
    void aFollowersViewOfTheMembers() {
        QVERIFY(openFollowed(kOpenChannel) != 0);
        click(item(QStringLiteral("feedMenuButton")));
        QTRY_VERIFY(item(QStringLiteral("menuItem:รายชื่อสมาชิกกลุ่ม")));
        int entries = 0;
        for (const char *label : {"สร้างการแจ้งเตือน", "รายชื่อสมาชิกกลุ่ม", "ส่งคำเชิญเข้ากลุ่ม", "คัดลอก Token",
                                  "เลิกติดตามกลุ่มนี้", "ปิดการใช้งานกลุ่ม"})
            entries += item(QStringLiteral("menuItem:") + QString::fromUtf8(label)) ? 1 : 0;
        QCOMPARE(entries, 4);
        click(item(QStringLiteral("menuItem:รายชื่อสมาชิกกลุ่ม")));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("member:%1").arg(kMe)), 10000);
        QVERIFY(!item(QStringLiteral("removeMember")));
        QVERIFY(findVisibleItem(item(QStringLiteral("member:%1").arg(kMe)), QStringLiteral("memberName"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral(" (คุณ)")));
        click(item(QStringLiteral("memberSheetClose")));
        QTRY_VERIFY(!Registry::global().isRegistered<FeedGroupMemberController>());
    }

    // The creator's channel: the member sheet (count, own row with " (คุณ)" and the shield, remove
    // buttons on the others), removing a member, inviting from the add button, then closing the
    // channel from the menu; the people concerned are told through the broker, and no error shows.
    void administeringOwnChannel() {
        const auto broker = TestBroker::fromEnvironment();
        TopicListener others(*broker);
        QVERIFY(others.listen({QStringLiteral("topic/alert-notification")}));
        const QString name = QStringLiteral("แจ้งเตือนยาและเวชภัณฑ์");
        const qint64 id = openFollowed(name);
        QVERIFY(id != 0);
        const QString topic = followed(id)->channelTopic.value_or(QString());
        QVERIFY(!topic.isEmpty());
        // The member about to be removed has the channel open in his own client.
        PeerClient removed;
        QVERIFY(removed.start(*m_e2e.desktop, m_backend, kNeighbour));
        QVERIFY(removed.open(id));
        LogCapture built;
        click(item(QStringLiteral("feedTitleButton")));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("member:%1").arg(kMe)), 10000);
        // The sheet says whom it takes for the creator when it is built.
        QCOMPARE(built.count(QStringLiteral("FeedGroupMemberView build: isAdminGroup: true")), 1);
        QCOMPARE(built.count(
                     QStringLiteral("FeedGroupMemberView build: itemNotifierActive?.creater: %1").arg(kMe)),
                 1);
        FeedGroupMemberController *members = Registry::global().find<FeedGroupMemberController>();
        QTRY_VERIFY(members->memberPages().status() == PagedListModel::Completed);
        const int total = members->memberPages().rowCount();
        QVERIFY(total >= 3);
        QTRY_COMPARE(item(QStringLiteral("sheetTitle"))->property("text").toString(),
                     QStringLiteral("รายชื่อสมาชิกกลุ่ม (%1)").arg(total));
        QQuickItem *own = item(QStringLiteral("member:%1").arg(kMe));
        QVERIFY(findVisibleItem(own, QStringLiteral("creatorShield")));
        QVERIFY(!findVisibleItem(own, QStringLiteral("removeMember")));
        QVERIFY(findVisibleItem(own, QStringLiteral("memberName"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral(" (คุณ)")));
        // The neighbour shares a facility with the creator, so he can be invited again once removed.
        const qint64 other = kNeighbour;
        QQuickItem *otherRow = item(QStringLiteral("member:%1").arg(other));
        QVERIFY(otherRow && findVisibleItem(otherRow, QStringLiteral("removeMember")));
        QVERIFY(!findVisibleItem(otherRow, QStringLiteral("creatorShield")));

        // A follower who stays, with the channel open in his own client, until the channel closes.
        qint64 stays = 0;
        for (const auto &m : members->memberPages().items())
            if (m->googleUserId && *m->googleUserId != kMe && *m->googleUserId != other)
                stays = *m->googleUserId;
        QVERIFY(stays != 0);
        PeerClient follower;
        QVERIFY(follower.start(*m_e2e.desktop, m_backend, stays));
        QVERIFY(follower.open(id));

        // Removing a member: asked, one request, the list without the member, the member told.
        const qsizetype toastsBeforeRemoval = m_e2e.desktop->toasts().size();
        click(findVisibleItem(otherRow, QStringLiteral("removeMember")));
        QTRY_VERIFY(dialogShown(QStringLiteral("ConfirmRemoveChannelMemberWidget")));
        click(item(QStringLiteral("confirmAccept")));
        const QByteArray removal = QStringLiteral("Delete /api/v1/admin-remove-channel-member/%1/%2 -> 200")
                                       .arg(other)
                                       .arg(id)
                                       .toUtf8();
        QTRY_COMPARE_WITH_TIMEOUT(int(m_backend.output().count(removal)), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("member:%1").arg(other)), 10000);
        QTRY_COMPARE(item(QStringLiteral("sheetTitle"))->property("text").toString(),
                     QStringLiteral("รายชื่อสมาชิกกลุ่ม (%1)").arg(total - 1));
        QVERIFY(others.waitFor(QStringLiteral("topic/alert-notification")));
        const auto toldRemoved = [&] {
            const QList<QJsonObject> told = alerts(others, QStringLiteral("ADMIN_REMOVE_CHANNEL_MEMBER"));
            return std::any_of(told.cbegin(), told.cend(), [&](const QJsonObject &a) {
                return a.value(QStringLiteral("userId")).toInteger() == other;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(toldRemoved(), 10000);
        // ... and his client says so, leaves the feed, forgets the channel and gets no more notices.
        QTRY_VERIFY_WITH_TIMEOUT(toastWith(QStringLiteral("คุณถูกลบออกจากกลุ่ม"), toastsBeforeRemoval), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(peerLetGo(removed, id, topic), 15000);
        const qsizetype toastsBeforeNotice = m_e2e.desktop->toasts().size();
        QCOMPARE(post(id, QStringLiteral("ยาเข้าคลังแล้ว")), 201);
        QTRY_VERIFY_WITH_TIMEOUT(follower.output().contains("Content: ยาเข้าคลังแล้ว"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(toastWith(QStringLiteral("ยาเข้าคลังแล้ว"), toastsBeforeNotice), 10000);
        QTest::qWait(1000);
        QVERIFY(!removed.output().contains("Content: ยาเข้าคลังแล้ว"));

        // Inviting from the add button: the crossed-out sheet sends nothing; a sent one says so and
        // the list reloads.
        const int invitesBefore = int(m_backend.output().count("Patch /api/v1/channels-invite-new-user/"));
        click(item(QStringLiteral("addMember")));
        QTRY_VERIFY(item(QStringLiteral("inviteSheetClose")));
        click(item(QStringLiteral("inviteSheetClose")));
        QTRY_VERIFY(!Registry::global().isRegistered<CreateChannelController>());
        click(item(QStringLiteral("addMember")));
        QTRY_VERIFY(Registry::global().isRegistered<CreateChannelController>());
        CreateChannelController *invite = Registry::global().find<CreateChannelController>();
        QTRY_VERIFY_WITH_TIMEOUT(invite->invitePages().rowCount() > 0, 10000);
        const qint64 invitee = *invite->invitePages().items().first()->googleUserId;
        QTRY_VERIFY(item(QStringLiteral("inviteUser:%1").arg(invitee)));
        click(item(QStringLiteral("inviteUser:%1").arg(invitee)));
        const int memberPagesBefore = int(m_backend.output().count("Get /api/v1/user-membership"));
        click(item(QStringLiteral("inviteSend")));
        QTRY_VERIFY_WITH_TIMEOUT(dialogShown(QStringLiteral("InviteUserSuccessWidget")), 10000);
        QCOMPARE(int(m_backend.output().count("Patch /api/v1/channels-invite-new-user/")), invitesBefore + 1);
        QTRY_VERIFY(int(m_backend.output().count("Get /api/v1/user-membership")) > memberPagesBefore);
        click(item(QStringLiteral("inviteSuccessOk")));
        QTRY_COMPARE(OverlayService::global().entries().size(), 1); // the member sheet
        click(item(QStringLiteral("memberSheetClose")));
        QTRY_VERIFY(!Registry::global().isRegistered<FeedGroupMemberController>());

        // Closing the channel: asked, closed, gone from the lists, its followers told, no error.
        click(item(QStringLiteral("feedMenuButton")));
        QTRY_VERIFY(item(QStringLiteral("menuItem:ปิดการใช้งานกลุ่ม")));
        click(item(QStringLiteral("menuItem:ปิดการใช้งานกลุ่ม")));
        QTRY_VERIFY(dialogShown(QStringLiteral("ConfirmRemoveChannelWidget")));
        click(item(QStringLiteral("confirmAccept")));
        QTRY_VERIFY_WITH_TIMEOUT(!notifier().activeChannelID(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!alerts(others, QStringLiteral("ADMIN_REMOVE_CHANNEL")).isEmpty(), 10000);
        QVERIFY(alerts(others, QStringLiteral("ADMIN_REMOVE_CHANNEL"))
                    .first()
                    .value(QStringLiteral("receivers"))
                    .toArray()
                    .size() >= 2);
        QTRY_VERIFY_WITH_TIMEOUT(!followed(id), 10000);
        // The follower's client says so, leaves the feed and forgets the channel.
        QTRY_VERIFY_WITH_TIMEOUT(follower.output().contains("BG: Alert type: ADMIN_REMOVE_CHANNEL\n"), 10000);
        const qsizetype told = follower.output().indexOf("BG: Alert type: ADMIN_REMOVE_CHANNEL\n");
        QTRY_VERIFY_WITH_TIMEOUT(follower.output().indexOf("Showing notificaiton", told) > told, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(toastWith(QStringLiteral("ปิดการใช้งานกลุ่ม"), toastsBeforeNotice), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(peerLetGo(follower, id, topic), 15000);
        QTest::qWait(1000);
        for (const QVariantMap &e : OverlayService::global().entries())
            QVERIFY2(e.value(QStringLiteral("name")) != QStringLiteral("ApiErrorDialog"), "an error dialog");
    }

    // Leaving through the feed's menu: asked, the row leaves the followed list, the total drops by
    // one, the topic is gone from the preferences and the broker, and its notices stop.
    void leavingStopsTheNotices() {
        const qint64 id = openFollowed(kOpenChannel);
        QVERIFY(id != 0);
        const auto channel = followed(id);
        const QString topic = channel->channelTopic.value_or(QString());
        const bool isPublic = channel->channelTypeId == 1;
        const auto total = [&] {
            return isPublic ? notifier().totalCountPublicChannel() : notifier().totalCountInternalChannel();
        };
        const std::optional<qint64> totalBefore = total();
        QVERIFY(totalBefore && *totalBefore >= 1);
        QSignalSpy reconnected(&stompForegroundClient(), &StompClient::connected);
        click(item(QStringLiteral("feedMenuButton")));
        QTRY_VERIFY(item(QStringLiteral("menuItem:เลิกติดตามกลุ่มนี้")));
        // Refused first: the error is shown, the menu is still there to try again.
        QCOMPARE(m_backend
                     .dev("POST", QStringLiteral("/dev/fail-next"),
                          QJsonObject{{QStringLiteral("path"),
                                       QStringLiteral("/api/v1/subscribes/%1/%2").arg(kMe).arg(id)},
                                      {QStringLiteral("status"), 500}})
                     .status,
                 200);
        click(item(QStringLiteral("menuItem:เลิกติดตามกลุ่มนี้")));
        QTRY_VERIFY(dialogShown(QStringLiteral("ConfirmUnsubscribeChannelWidget")));
        click(item(QStringLiteral("confirmAccept")));
        QTRY_VERIFY_WITH_TIMEOUT(dialogShown(QStringLiteral("ApiErrorDialog")), 10000);
        while (OverlayService::global().count() > 0)
            OverlayService::global().closeTopmost();
        QTest::qWait(300);
        QCOMPARE(notifier().activeChannelID(), std::optional<qint64>(id));
        QVERIFY(item(QStringLiteral("menuItem:เลิกติดตามกลุ่มนี้")));
        click(item(QStringLiteral("menuItem:เลิกติดตามกลุ่มนี้")));
        QTRY_VERIFY(dialogShown(QStringLiteral("ConfirmUnsubscribeChannelWidget")));
        click(item(QStringLiteral("confirmAccept")));
        QTRY_VERIFY_WITH_TIMEOUT(!notifier().activeChannelID(), 10000);
        QTRY_VERIFY(!followed(id));
        QTRY_VERIFY(!item(QStringLiteral("menuItem:เลิกติดตามกลุ่มนี้"))); // the menu went with the channel
        QCOMPARE(total(), std::optional<qint64>(*totalBefore - 1));
        QVERIFY(!topics().contains(topic));
        QTRY_VERIFY(!stompWebSocketTopics().contains(topic));
        QCOMPARE(reconnected.count(), 0); // unsubscribed on the live connection
        const qsizetype toasts = m_e2e.desktop->toasts().size();
        QCOMPARE(post(id, QStringLiteral("หลังออกจากกลุ่ม")), 201);
        QTest::qWait(1500);
        QVERIFY(!toastWith(QStringLiteral("หลังออกจากกลุ่ม"), toasts));
    }

    // Alerts published every 25 ms while the followed topics change (a follow, an approval, a
    // removal): every one of them is kept, since the topics change on the live connection.
    void noAlertIsLostWhileTopicsChange() {
        const auto broker = TestBroker::fromEnvironment();
        QVERIFY(broker);
        TestPublisher publisher(*broker);
        QVERIFY(publisher.isReady());
        const auto envelope = [](const char *type, const QJsonObject &data) {
            return QJsonDocument(
                       QJsonObject{{QStringLiteral("id"), 1},
                                   {QStringLiteral("alertType"), QLatin1String(type)},
                                   {QStringLiteral("createdAt"), QStringLiteral("2026-12-18T08:00:00.000Z")},
                                   {QStringLiteral("data"), data}})
                .toJson(QJsonDocument::Compact);
        };
        constexpr qint64 kFirstProbe = 880000;
        int sent = 0;
        QTimer every25ms;
        every25ms.setInterval(25);
        connect(&every25ms, &QTimer::timeout, this, [&] {
            const qint64 channel = kFirstProbe + sent++;
            publisher.publish(
                QStringLiteral("topic/alert-notification"),
                envelope("REJECT_JOIN_CHANNEL", {{QStringLiteral("channelId"), channel},
                                                 {QStringLiteral("channelName"), QStringLiteral("probe")},
                                                 {QStringLiteral("userId"), kMe}}));
        });
        every25ms.start();
        QSignalSpy reconnected(&stompForegroundClient(), &StompClient::connected);

        // A follow.
        const auto open = listed(kOpenChannel);
        QVERIFY(open);
        if (!open->isSubscribed.value_or(false))
            QVERIFY(
                awaitTask(this, channels().onPressedNewSubscribePublicGroup(open), 10000).value_or(false));
        QTest::qWait(300);
        // An approval, then a removal, of a channel of their own topic.
        const QString probeTopic = QStringLiteral("topic/probe-across-changes");
        const QJsonObject probe{{QStringLiteral("channelId"), 990001},
                                {QStringLiteral("channelName"), QStringLiteral("probe")},
                                {QStringLiteral("channelTopic"), probeTopic},
                                {QStringLiteral("channelTypeId"), 1},
                                {QStringLiteral("userId"), kMe}};
        publisher.publish(QStringLiteral("topic/alert-notification"),
                          envelope("APPROVE_JOIN_CHANNEL", probe));
        QTRY_VERIFY_WITH_TIMEOUT(stompWebSocketTopics().contains(probeTopic), 10000);
        QTest::qWait(300);
        publisher.publish(QStringLiteral("topic/alert-notification"),
                          envelope("ADMIN_REMOVE_CHANNEL_MEMBER", probe));
        QTRY_VERIFY_WITH_TIMEOUT(!stompWebSocketTopics().contains(probeTopic), 10000);
        // At least 40 probes in all: the changes may take less than the second that 40 take.
        QTRY_VERIFY(sent >= 40);
        every25ms.stop();

        const auto kept = [&] {
            int n = 0;
            for (int i = 0; i < sent; ++i)
                n += boxAlerts()->get(alertKey(kMe, "reject_join", kFirstProbe + i)) ? 1 : 0;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(kept(), sent, 10000);
        QCOMPARE(reconnected.count(), 0);
    }
};

QTEST_MAIN(TestChannelEndToEnd)
#include "tst_channel_e2e.moc"
