// Broadcasting end to end: the demo person's client in this process, driven through its screens, a
// follower's client of his own (e2e_peer_client), a private reference backend and the broker, with a
// real notification server for the toasts.

#include "../../common/end_to_end.h"
#include "../../common/peer_client.h"
#include "../../common/test_support.h"

#include "modules/feed/controllers/feed_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/push_notify/controllers/push_notify_controller.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_client.h"
#include "services/stomp/stomp_foreground.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

namespace {
constexpr qint64 kDemo = 2;     // creator of the channel below
constexpr qint64 kFollower = 3; // follows it
const QString kOwnChannel = QStringLiteral("ICU สายธารา");
} // namespace

class TestPushNotifyEndToEnd : public QObject {
    Q_OBJECT

    EndToEnd m_e2e;
    DevBackend &m_backend = m_e2e.backend;
    PeerClient m_follower;
    qint64 m_icu = 0;

    NotifierController &notifier() { return *Registry::global().find<NotifierController>(); }
    QQuickItem *item(const QString &name) const { return m_e2e.item(name); }
    void click(QQuickItem *target) { clickItem(m_e2e.window, target); }
    int posts() { return int(m_backend.output().count("Post /api/v1/push-notify-in-app")); }
    static bool dialogShown(const QString &name) {
        const auto entries = OverlayService::global().entries();
        return std::any_of(entries.cbegin(), entries.cend(),
                           [&](const QVariantMap &e) { return e.value(QStringLiteral("name")) == name; });
    }
    /// The channel's notices, newest first, as the backend keeps them.
    QJsonArray notices() {
        return m_backend
            .get(QStringLiteral("/messages?userId=%1&channelId=%2&page=1&pageSize=50&search=")
                     .arg(kDemo)
                     .arg(m_icu),
                 m_backend.session(kDemo))
            .json.value(QStringLiteral("data"))
            .toArray();
    }
    /// Opens the compose sheet with the floating button and types @p text.
    void compose(const QString &text) {
        click(item(QStringLiteral("pushNotifyButton")));
        QTRY_VERIFY(item(QStringLiteral("pushNotifyText")));
        item(QStringLiteral("pushNotifyText"))->setProperty("text", text);
        QTRY_COMPARE(Registry::global().find<PushNotifyController>()->messageText(), text);
    }
    void confirm() {
        click(item(QStringLiteral("pushNotifySend")));
        QTRY_VERIFY(dialogShown(QStringLiteral("ConfirmPushNotifyWidget")));
        QTRY_VERIFY(item(QStringLiteral("confirmAccept")));
        click(item(QStringLiteral("confirmAccept")));
    }
    bool sheetOpen() { return Registry::global().isRegistered<PushNotifyController>(); }

private Q_SLOTS:
    void init() {
        QTest::failOnWarning(
            QRegularExpression(QStringLiteral("TypeError|ReferenceError|Cannot instantiate")));
    }

    void initTestCase() {
        if (const QString missing = m_e2e.startDesktop(); !missing.isEmpty())
            OVU_PEER_MISSING(qPrintable(missing));
        QVERIFY(m_e2e.startClient(kDemo));
        QTRY_VERIFY_WITH_TIMEOUT(stompForegroundClient().state() == StompClient::State::Connected, 15000);
        m_icu = m_backend.channelNamed(kDemo, kOwnChannel, m_backend.session(kDemo))
                    .value(QStringLiteral("channelId"))
                    .toInteger();
        QVERIFY(m_icu != 0);
        QVERIFY(m_follower.start(*m_e2e.desktop, m_backend, kFollower));
        Registry::global().find<HomeController>()->navigationBottomTapped(HomeController::HomePage);
        QTRY_VERIFY_WITH_TIMEOUT(notifier().internalChannelPages().hasItemList(), 10000);
    }
    void cleanupTestCase() {
        m_follower.stop();
        m_e2e.stop();
    }

    // With his own channel open: cancelling sends nothing; confirming posts the text as typed once,
    // the notice shows once at the top of his feed, the follower gets it with a toast and a raised
    // count, and the success dialog offers only "view".
    void sendingToTheOpenOwnChannel() {
        notifier().tapChannel(m_icu);
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(m_icu));
        const int noticesBefore = int(notices().size());
        const qint64 unreadBefore = m_follower.state()
                                        .value(QStringLiteral("unread"))
                                        .toObject()
                                        .value(QString::number(m_icu))
                                        .toInteger();
        compose(QStringLiteral("**ทดสอบ**"));
        QCOMPARE(item(QStringLiteral("pushNotifyChannelName"))->property("text").toString(), kOwnChannel);

        click(item(QStringLiteral("pushNotifySend")));
        QTRY_VERIFY(dialogShown(QStringLiteral("ConfirmPushNotifyWidget")));
        QTRY_VERIFY(item(QStringLiteral("confirmCancel")));
        QTRY_VERIFY(item(QStringLiteral("confirmAnimation")));
        QTRY_VERIFY(item(QStringLiteral("confirmAnimation"))->property("frame").toInt() > 1); // it plays
        click(item(QStringLiteral("confirmCancel")));
        QTRY_VERIFY(!dialogShown(QStringLiteral("ConfirmPushNotifyWidget")));
        QTest::qWait(300);
        QCOMPARE(posts(), 0);
        QVERIFY(sheetOpen());
        QCOMPARE(Registry::global().find<PushNotifyController>()->messageText(), QStringLiteral("**ทดสอบ**"));

        const qsizetype toasts = m_e2e.desktop->toasts().size();
        confirm();
        QTRY_VERIFY_WITH_TIMEOUT(dialogShown(QStringLiteral("PushNotifySuccessWidget")), 10000);
        QCOMPARE(posts(), 1);
        QTRY_VERIFY(item(QStringLiteral("pushSuccessView")));
        QVERIFY(!item(QStringLiteral("pushSuccessClose")));
        const QJsonArray after = notices();
        QCOMPARE(after.size(), noticesBefore + 1);
        QCOMPARE(after.first()[QStringLiteral("content")].toString(), QStringLiteral("**ทดสอบ**"));
        QCOMPARE(after.first()[QStringLiteral("sender")].toInteger(), kDemo);
        // Once, at the top of his open feed.
        FeedController &feed = *Registry::global().find<FeedController>();
        QTRY_VERIFY_WITH_TIMEOUT(!feed.messagePages().items().isEmpty() &&
                                     feed.messagePages().items().first()->content ==
                                         QStringLiteral("**ทดสอบ**"),
                                 10000);
        QTest::qWait(500);
        QCOMPARE(std::count_if(feed.messagePages().items().cbegin(), feed.messagePages().items().cend(),
                               [](const auto &m) { return m->content == QStringLiteral("**ทดสอบ**"); }),
                 1);
        // The follower: the notice, a toast, one more unread.
        QTRY_VERIFY_WITH_TIMEOUT(m_follower.output().contains("Content: **ทดสอบ**"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_e2e.toastSince(QStringLiteral("ทดสอบ"), toasts), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_follower.state()
                                         .value(QStringLiteral("unread"))
                                         .toObject()
                                         .value(QString::number(m_icu))
                                         .toInteger() > unreadBefore,
                                 10000);
        const int reports = int(m_backend.output().count("Patch /api/v1/reset-unread-message"));
        click(item(QStringLiteral("pushSuccessView")));
        QTRY_VERIFY(!sheetOpen());
        // The channel opens again (its read report goes out first).
        QTRY_VERIFY(int(m_backend.output().count("Patch /api/v1/reset-unread-message")) > reports);
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(m_icu));
    }

    // With no channel open: the chooser lists his channels; after sending both buttons show.
    void choosingTheChannel() {
        notifier().closeOpenChannel();
        QTest::qWait(300);
        QVERIFY(!notifier().activeChannelID());
        compose(QStringLiteral("ประชุมด่วน 13.00 น."));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("pushNotifyChannel:%1").arg(m_icu)), 10000);
        QVERIFY(!item(QStringLiteral("pushNotifyChannelName")));
        // Nothing chosen yet: the send button does nothing.
        click(item(QStringLiteral("pushNotifySend")));
        QTest::qWait(300);
        QVERIFY(!dialogShown(QStringLiteral("ConfirmPushNotifyWidget")));
        click(item(QStringLiteral("pushNotifyChannel:%1").arg(m_icu)));
        QTRY_COMPARE(Registry::global().find<PushNotifyController>()->channelId(),
                     std::optional<qint64>(m_icu));
        confirm();
        QTRY_VERIFY_WITH_TIMEOUT(dialogShown(QStringLiteral("PushNotifySuccessWidget")), 10000);
        QTRY_VERIFY(item(QStringLiteral("pushSuccessClose")));
        QVERIFY(item(QStringLiteral("pushSuccessView")));
        click(item(QStringLiteral("pushSuccessClose")));
        QTRY_VERIFY(!sheetOpen());
        QVERIFY(!notifier().activeChannelID());
    }

    // A refusal closes only the confirmation and keeps the text; an empty text gets the backend's
    // refusal; with a renewal of the session armed, the notice goes out exactly once.
    void refusalsAndRenewal() {
        notifier().tapChannel(m_icu);
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(m_icu));
        QCOMPARE(m_backend
                     .dev("POST", QStringLiteral("/dev/fail-next"),
                          QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/v1/push-notify-in-app")},
                                      {QStringLiteral("status"), 500}})
                     .status,
                 200);
        compose(QStringLiteral("เตียงว่าง"));
        confirm();
        QTRY_VERIFY_WITH_TIMEOUT(dialogShown(QStringLiteral("ApiErrorDialog")), 10000);
        OverlayService::global().closeTopmost(); // the error
        QTRY_VERIFY(!dialogShown(QStringLiteral("ConfirmPushNotifyWidget")));
        QVERIFY(!dialogShown(QStringLiteral("PushNotifySuccessWidget")));
        QVERIFY(sheetOpen());
        QCOMPARE(item(QStringLiteral("pushNotifyText"))->property("text").toString(),
                 QStringLiteral("เตียงว่าง"));

        // An empty text goes nowhere: the red text box says why, nothing is asked or sent.
        const int sent = int(notices().size());
        item(QStringLiteral("pushNotifyText"))->setProperty("text", QString());
        click(item(QStringLiteral("pushNotifySend")));
        QTRY_COMPARE(item(QStringLiteral("pushNotifyTextError"))->property("text").toString(),
                     QStringLiteral("กรุณาระบุข้อมูลข่าวสาร"));
        QTest::qWait(300);
        QVERIFY(!dialogShown(QStringLiteral("ConfirmPushNotifyWidget")));
        QCOMPARE(int(notices().size()), sent);
        QVERIFY(sheetOpen());

        // The session is renewed on the way: one notice, not two.
        const int before = int(notices().size());
        QCOMPARE(m_backend.dev("POST", QStringLiteral("/dev/refresh-token")).status, 200);
        item(QStringLiteral("pushNotifyText"))->setProperty("text", QStringLiteral("หลังต่ออายุ"));
        confirm();
        QTRY_VERIFY_WITH_TIMEOUT(dialogShown(QStringLiteral("PushNotifySuccessWidget")), 15000);
        QCOMPARE(int(notices().size()), before + 1);
        click(item(QStringLiteral("pushSuccessView")));
        QTRY_VERIFY(!sheetOpen());
    }
};

QTEST_MAIN(TestPushNotifyEndToEnd)
#include "tst_push_notify_e2e.moc"
