// The channel directory against a small HTTP fixture: page keys and the query, each tab's search
// pause, the follow button in its states, and following and leaving with the stored topics.

#include "../../common/notifier_access.h"
#include "../../common/signed_in_fixture.h"
#include "../../common/test_backend.h"
#include "../../common/test_support.h"

#include "core/cipher.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "modules/channel/bindings/channel_binding.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/notifier/bindings/notifier_binding.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/bindings/sign_in_binding.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/alert_store/alert_box.h"
#include "services/http/base_service_api.h"
#include "services/http/endpoint.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_foreground.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {
constexpr qint64 kMe = 7;

QByteArray channels(int count, int firstId) {
    QJsonArray data;
    for (int i = 0; i < count; ++i)
        data.append(
            QJsonObject{{QStringLiteral("channelId"), firstId + i},
                        {QStringLiteral("channelName"), QStringLiteral("กลุ่ม %1").arg(firstId + i)},
                        {QStringLiteral("channelTopic"), QStringLiteral("topic/c%1").arg(firstId + i)},
                        {QStringLiteral("channelTypeId"), 1},
                        {QStringLiteral("isSubscribed"), false}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("total"), 99}}).toJson();
}

std::shared_ptr<Channel> channel(qint64 id, bool reqApprove, bool subscribed, bool waiting) {
    auto c = std::make_shared<Channel>();
    c->channelId = id;
    c->channelName = QStringLiteral("ช่อง %1").arg(id);
    c->channelTopic = QStringLiteral("topic/c%1").arg(id);
    c->channelTypeId = 1;
    c->isReqApprove = reqApprove;
    c->isSubscribed = subscribed;
    c->isWaitApprove = waiting;
    return c;
}
} // namespace

class TestChannelDirectory : public QObject {
    Q_OBJECT

    TestBackend m_backend;
    QTemporaryDir m_dir;
    int m_run = 0;
    int m_firstPage = 10;
    int m_followStatus = 201;
    const QString m_directory = QStringLiteral("/api/v1/subscribed-unsubscribed-channels");
    const QString m_subscribes = QStringLiteral("/api/v1/subscribes");

    ChannelController &controller() { return *Registry::global().find<ChannelController>(); }
    QStringList topics() {
        return Preferences::global()->getStringList(QStringLiteral("topics")).value_or(QStringList());
    }
    QList<TestBackend::Seen> directoryRequests(int type) {
        QList<TestBackend::Seen> out;
        for (const auto &s : m_backend.seen(m_directory))
            if (QUrlQuery(s.query).queryItemValue(QStringLiteral("channelTypeId")).toInt() == type)
                out << s;
        return out;
    }
    /// Snackbars showing now with the title @p title.
    static int snackbars(const QString &title) {
        OverlayService &overlays = OverlayService::global();
        int n = 0;
        for (int row = 0; row < overlays.rowCount(); ++row) {
            const QVariantMap properties =
                overlays.data(overlays.index(row), OverlayService::PropertiesRole).toMap();
            n += properties.value(QStringLiteral("title")).toString() == title ? 1 : 0;
        }
        return n;
    }
    bool press(const std::shared_ptr<Channel> &c) {
        return awaitTask(this, controller().onPressedNewSubscribePublicGroup(c)).value_or(false);
    }

private Q_SLOTS:
    void initTestCase() {
        m_backend.on(m_directory, [this](const QHttpServerRequest &request) {
            const int page = QUrlQuery(request.url()).queryItemValue(QStringLiteral("page")).toInt();
            return TestBackend::json(channels(page == 1 ? m_firstPage : 3, page * 100));
        });
        m_backend.on(m_subscribes, [this](const QHttpServerRequest &request) {
            if (request.method() == QHttpServerRequest::Method::Get) // the followed lists
                return TestBackend::json("{\"data\":[],\"total\":0}");
            return TestBackend::json("{\"data\":{}}", m_followStatus);
        });
        m_backend.on(QStringLiteral("/api/v1/subscribes/7/5"),
                     [](const QHttpServerRequest &) { return TestBackend::json("{\"data\":{}}"); });
    }

    void init() {
        m_firstPage = 10;
        m_followStatus = 201;
        const QString dir = m_dir.filePath(QString::number(++m_run));
        GoogleUser me;
        me.googleUserId = kMe;
        startSignedIn(m_backend.port(), dir, me);
        m_backend.requests.clear();
        Preferences::global()->setStringList(QStringLiteral("topics"), {QStringLiteral("topic/old")});
        NotifierBinding::dependencies();
        ChannelBinding::dependencies();
    }
    void cleanupTestCase() { stompWebSocketDeactivateForeground(); }

    // The page key is the number of channels loaded; a page of ten goes on at key 10 (page 2).
    void paging_data() {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("status");
        QTest::newRow("ten: more may follow") << 10 << int(PagedListModel::Ongoing);
        QTest::newRow("nine: the last page") << 9 << int(PagedListModel::Completed);
        QTest::newRow("none") << 0 << int(PagedListModel::Empty);
    }
    void paging() {
        QFETCH(int, firstPage);
        QFETCH(int, status);
        m_firstPage = firstPage;
        PagedList<Channel> &list = controller().publicDirectoryPages();
        list.loadNextPage();
        QTRY_COMPARE(int(list.status()), status);
        QCOMPARE(directoryRequests(1).first().query,
                 QStringLiteral("googleUserId=7&channelTypeId=1&page=1&pageSize=10&search="));
        if (status != PagedListModel::Ongoing)
            return;
        QCOMPARE(list.nextPageKey(), std::optional<int>(10));
        list.loadNextPage();
        QTRY_COMPARE(list.rowCount(), 13);
        QCOMPARE(QUrlQuery(directoryRequests(1).last().query).queryItemValue(QStringLiteral("page")),
                 QStringLiteral("2"));
    }

    // Typing in one tab reloads that tab's list only, once, 500 ms after the last change.
    void eachTabHasItsOwnSearch() {
        controller().publicDirectoryPages().loadNextPage();
        controller().internalDirectoryPages().loadNextPage();
        QTRY_COMPARE(m_backend.seen(m_directory).size(), 2);
        for (const QString &text : {QStringLiteral("ก"), QStringLiteral("กล"), QStringLiteral("กลุ่ม")}) {
            controller().setPublicSearchText(text);
            controller().onSearchBox1();
            QTest::qWait(100);
        }
        QCOMPARE(m_backend.seen(m_directory).size(), 2); // nothing yet
        QTRY_COMPARE(directoryRequests(1).size(), 2);
        QTest::qWait(700);
        QCOMPARE(directoryRequests(1).size(), 2);
        QCOMPARE(directoryRequests(2).size(), 1);
        QCOMPARE(QUrlQuery(directoryRequests(1).last().query).queryItemValue(QStringLiteral("search")),
                 QStringLiteral("กลุ่ม"));
    }

    // The follow button in each state: what goes to the backend and what changes here.
    void followButton_data() {
        QTest::addColumn<bool>("reqApprove");
        QTest::addColumn<bool>("subscribed");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // empty: nothing is sent
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("followedAfter");
        QTest::addColumn<bool>("waitingAfter");
        QTest::addColumn<QStringList>("topicsAfter");
        const QByteArray open = R"({"googleUserId":7,"channelId":5,"isWaitApprove":false})";
        const QByteArray ask = R"({"googleUserId":7,"channelId":5,"isWaitApprove":true})";
        const QStringList before{QStringLiteral("topic/old")};
        const QStringList added{QStringLiteral("topic/old"), QStringLiteral("topic/c5")};
        QTest::newRow("open channel")
            << false << false << false << 201 << open << true << true << false << added;
        QTest::newRow("needs approval")
            << true << false << false << 201 << ask << true << false << true << before;
        QTest::newRow("asked again while waiting")
            << true << false << true << 200 << ask << true << false << true << before;
        QTest::newRow("followed already")
            << false << true << false << 201 << QByteArray() << false << true << false << before;
        QTest::newRow("backend refuses")
            << false << false << false << 500 << open << false << false << false << before;
    }
    void followButton() {
        QFETCH(bool, reqApprove);
        QFETCH(bool, subscribed);
        QFETCH(bool, waiting);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        QFETCH(bool, followedAfter);
        QFETCH(bool, waitingAfter);
        QFETCH(QStringList, topicsAfter);
        m_followStatus = status;
        auto c = channel(5, reqApprove, subscribed, waiting);
        controller().publicDirectoryPages().setItemList({c});
        const auto answer = startTask(this, controller().onPressedNewSubscribePublicGroup(c));
        if (status == 500) {
            // The backend client's error dialog; the press ends once it is closed.
            QTRY_VERIFY(OverlayService::global().dialogOpen());
            OverlayService::global().closeTopmost();
        }
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, result);
        const auto posted = m_backend.seen(m_subscribes);
        QCOMPARE(posted.size(), body.isEmpty() ? 0 : 1);
        if (!body.isEmpty())
            QCOMPARE(posted.first().body, body);
        QCOMPARE(c->isSubscribed.value_or(false), followedAfter);
        QCOMPARE(c->isWaitApprove.value_or(false), waitingAfter);
        QCOMPARE(topics(), topicsAfter);
        QCOMPARE(snackbars(QStringLiteral("Request Sent")), reqApprove && result ? 1 : 0);
        // Only a new following restarts the broker connection, with the stored topics.
        QCOMPARE(stompWebSocketIsActive(), result && !reqApprove);
        if (result && !reqApprove)
            QVERIFY(stompWebSocketTopics().contains(QStringLiteral("topic/c5")));
        QCOMPARE(boxAlerts()->count(), 0); // no invitation: no record
    }

    // A follow answered while the directory reloads: the row shown afterwards (from a page asked for
    // before the answer) says followed, and presses while the follow is on its way send nothing more.
    // The followed lists reload once, after the broker is back with the new topic.
    void aFollowOutlivesARefresh() {
        const auto requests = [this](const QByteArray &method) {
            int n = 0;
            for (const auto &seen : m_backend.seen(m_subscribes))
                n += seen.method == method ? 1 : 0;
            return n;
        };
        NotifierController &notifier = *Registry::global().find<NotifierController>();
        NotifierControllerTestAccess::publicList(notifier).loadNextPage(); // the followed list on screen
        QTRY_VERIFY(notifier.publicChannelPages().hasItemList());
        controller().publicDirectoryPages().loadNextPage();
        QTRY_COMPARE(controller().publicDirectoryPages().rowCount(), 10);
        const std::shared_ptr<Channel> row = controller().publicDirectoryPages().items().at(5);
        QCOMPARE(row->channelId, std::optional<qint64>(105));
        const int loads = requests("GET");

        m_backend.hold(m_subscribes);
        m_backend.hold(m_directory);
        const auto answer = startTask(this, controller().onPressedNewSubscribePublicGroup(row));
        QTRY_COMPARE(m_backend.waiting(m_subscribes), 1);
        QVERIFY(!press(row)); // pressed again while the follow is on its way: nothing is sent
        controller().publicDirectoryPages().refresh(); // a page asked for before the answer
        QTRY_COMPARE(m_backend.waiting(m_directory), 1);
        m_backend.release(m_subscribes);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(**answer);
        m_backend.releaseAll(); // the older page lands after the follow
        QTRY_COMPARE(controller().publicDirectoryPages().rowCount(), 10);
        const std::shared_ptr<Channel> shown = controller().publicDirectoryPages().items().at(5);
        QVERIFY(shown != row);
        QCOMPARE(shown->isSubscribed, std::optional<bool>(true));
        QCOMPARE(requests("POST"), 1); // one follow for both presses
        // The broker restarts with the new topic: the followed lists wait for it instead of loading
        // now and again once it is back.
        QTest::qWait(300);
        QCOMPARE(requests("GET"), loads);
    }

    // Following the same channel again (after a reload showed it unfollowed) adds its topic once.
    void topicIsAddedOnce() {
        QVERIFY(press(channel(5, false, false, false)));
        QVERIFY(press(channel(5, false, false, false)));
        QCOMPARE(topics(), (QStringList{QStringLiteral("topic/old"), QStringLiteral("topic/c5")}));
    }

    // Following a channel the user was invited to marks the stored invitation accepted, in place.
    void followingAcceptsAStoredInvitation() {
        AlertBoxHive invitation;
        invitation.id = QStringLiteral("7_key_invite_5");
        invitation.alertType = QStringLiteral("INVITE_JOIN_CHANNEL");
        invitation.data = QJsonObject{{"channelId", 5}, {"channelName", "ช่อง 5"}};
        invitation.isRead = false;
        invitation.userId = kMe;
        QVERIFY(boxAlerts()->put(invitation.id, invitation));
        QVERIFY(press(channel(5, false, false, false)));
        const auto stored = boxAlerts()->get(invitation.id);
        QVERIFY(stored);
        QVERIFY(stored->isRead);
        QCOMPARE(stored->isAccepted, true);
        QCOMPARE(stored->data->value(QStringLiteral("channelName")).toString(), QStringLiteral("ช่อง 5"));
        QCOMPARE(stored->data->value(QStringLiteral("isSubscribed")), QJsonValue(true));
    }

    // Leaving removes the topic (a missing topic is no failure) and restarts the broker connection.
    void leaving_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("topic stored") << QStringList{QStringLiteral("topic/old"), QStringLiteral("topic/c5")};
        QTest::newRow("topic missing") << QStringList{QStringLiteral("topic/old")};
    }
    void leaving() {
        QFETCH(QStringList, stored);
        Preferences::global()->setStringList(QStringLiteral("topics"), stored);
        QCOMPARE(awaitTask(this, controller().removeSubscribeChannel(5, QStringLiteral("topic/c5"))),
                 std::optional<bool>(true));
        const auto deleted = m_backend.seen(QStringLiteral("/api/v1/subscribes/7/5"));
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.first().method, QByteArray("DELETE"));
        QCOMPARE(deleted.first().query, QStringLiteral("isDeclineApproveJoinChannel=false"));
        QCOMPARE(topics(), QStringList{QStringLiteral("topic/old")});
        QVERIFY(stompWebSocketIsActive());
        QVERIFY(!stompWebSocketTopics().contains(QStringLiteral("topic/c5")));
    }
};

QTEST_MAIN(TestChannelDirectory)
#include "tst_channel_directory.moc"
