// The alert inbox end to end: the demo person's client in this process, driven through its screens,
// and the other person concerned in a client of his own (e2e_peer_client), against a private
// reference backend and the broker, with a real notification server for the toasts.

#include "../../common/end_to_end.h"
#include "../../common/peer_client.h"
#include "../../common/test_support.h"

#include "core/preferences.h"
#include "modules/alert/controllers/alert_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "services/alert_store/alert_box.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_client.h"
#include "services/stomp/stomp_foreground.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

namespace {
constexpr qint64 kDemo = 2;      // the demo person: creator of an internal channel that needs approval
constexpr qint64 kColleague = 3; // a colleague of the same hospital
const QString kApprovalChannel = QStringLiteral("ICU สายธารา");
const QString kPublicChannel = QStringLiteral("สาธารณสุขจังหวัดภูผาแก้ว"); // the demo person follows it
} // namespace

class TestAlertEndToEnd : public QObject {
    Q_OBJECT

    EndToEnd m_e2e;
    DevBackend &m_backend = m_e2e.backend;
    PeerClient m_colleague;
    QString m_colleagueToken;
    qint64 m_icu = 0;
    QString m_icuTopic;

    AlertController &alerts() { return *Registry::global().find<AlertController>(); }
    HomeController &home() { return *Registry::global().find<HomeController>(); }
    QQuickItem *item(const QString &name) const { return m_e2e.item(name); }
    QQuickItem *row(const QString &key) const { return item(QStringLiteral("alert:") + key); }
    QQuickItem *in(const QString &key, const QString &name) const {
        QQuickItem *r = row(key);
        return r ? findVisibleItem(r, name) : nullptr;
    }
    QString label(const QString &key, const QString &button) const {
        QQuickItem *b = in(key, button);
        return b ? b->property("label").toString() : QString();
    }
    void click(QQuickItem *target) { clickItem(m_e2e.window, target); }
    int backendCount(const QByteArray &line) { return int(m_backend.output().count(line)); }
    static QString key(const char *kind, qint64 channelId) { return alertKey(kDemo, kind, channelId); }
    /// A join request is kept per requester: the colleague's request to @p channelId.
    static QString requestKey(qint64 channelId) {
        return key("request_join", channelId) + QLatin1Char('_') + QString::number(kColleague);
    }
    void showInbox() {
        home().navigationBottomTapped(HomeController::AlertPage);
        QTRY_VERIFY(item(QStringLiteral("alertView")));
    }
    /// A public channel of the colleague's, created now; answers its id and topic.
    std::pair<qint64, QString> colleaguesChannel(const QString &name) {
        const QString topic =
            QStringLiteral("topic/e2e-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        const auto created =
            m_backend.call("POST", QStringLiteral("/channels"),
                           QJsonObject{{QStringLiteral("channelName"), name},
                                       {QStringLiteral("channelDesc"), QStringLiteral("ทดสอบ")},
                                       {QStringLiteral("channelTopic"), topic},
                                       {QStringLiteral("channelTypeId"), 1},
                                       {QStringLiteral("hospcodes"), QJsonValue()},
                                       {QStringLiteral("receivers"), QJsonValue()},
                                       {QStringLiteral("creater"), kColleague},
                                       {QStringLiteral("isReqApprove"), false}},
                           m_colleagueToken);
        const qint64 id = created.json.value(QStringLiteral("data"))
                              .toObject()
                              .value(QStringLiteral("channelId"))
                              .toInteger();
        return {id, topic};
    }
    /// The colleague invites the demo person to @p channelId.
    bool invite(qint64 channelId) {
        return m_backend
                   .call("PATCH", QStringLiteral("/channels-invite-new-user/%1").arg(channelId),
                         QJsonObject{{QStringLiteral("InviterID"), kColleague},
                                     {QStringLiteral("addNewReceivers"), QJsonArray{kDemo}}},
                         m_colleagueToken)
                   .status == 200;
    }
    /// The colleague stops following the approval channel, then asks to join it again.
    bool askToJoin() {
        const auto left = m_backend.call(
            "DELETE",
            QStringLiteral("/subscribes/%1/%2?isDeclineApproveJoinChannel=false").arg(kColleague).arg(m_icu),
            {}, m_colleagueToken);
        const auto asked = m_backend.call("POST", QStringLiteral("/subscribes"),
                                          QJsonObject{{QStringLiteral("googleUserId"), kColleague},
                                                      {QStringLiteral("channelId"), m_icu},
                                                      {QStringLiteral("isWaitApprove"), true}},
                                          m_colleagueToken);
        return left.status == 200 && asked.status == 201;
    }
    bool colleagueFollowsIcu() {
        const auto members = m_backend.get(
            QStringLiteral("/user-membership?channelId=%1&userId=%2&page=1&pageSize=100&search=")
                .arg(m_icu)
                .arg(kDemo),
            m_backend.session(kDemo));
        for (const QJsonValue &m : members.json.value(QStringLiteral("data")).toArray())
            if (m[QStringLiteral("googleUserId")].toInteger() == kColleague)
                return true;
        return false;
    }
    static bool snackbarShown(const QString &title, int *id = nullptr) {
        for (const QVariantMap &e : OverlayService::global().entries())
            if (e.value(QStringLiteral("properties")).toMap().value(QStringLiteral("title")) == title) {
                if (id)
                    *id = e.value(QStringLiteral("id")).toInt();
                return true;
            }
        return false;
    }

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
        m_colleagueToken = m_backend.session(kColleague);
        const QJsonObject icu = m_backend.channelNamed(kDemo, kApprovalChannel, m_backend.session(kDemo));
        m_icu = icu.value(QStringLiteral("channelId")).toInteger();
        m_icuTopic = icu.value(QStringLiteral("channelTopic")).toString();
        QVERIFY(m_icu != 0 && !m_icuTopic.isEmpty());
        QVERIFY(m_colleague.start(*m_e2e.desktop, m_backend, kColleague));
        showInbox();
    }
    void cleanupTestCase() {
        m_colleague.stop();
        m_e2e.stop();
    }

    // A colleague asks to join the demo person's approval channel: the request row comes with its
    // dot; approving it turns the button grey, the backend lists the colleague as a member, and the
    // colleague's client follows the channel and gets its notices.
    void approvingAJoinRequest() {
        QVERIFY(askToJoin());
        const QString request = requestKey(m_icu);
        QTRY_VERIFY_WITH_TIMEOUT(row(request), 10000);
        QVERIFY(in(request, QStringLiteral("unreadDot")));
        QCOMPARE(label(request, QStringLiteral("alertApprove")), QStringLiteral("อนุมัติ"));
        QVERIFY(in(request, QStringLiteral("alertDeclineRequest")));
        const int approvals = backendCount("Post /api/v1/subscribes -> 201");
        click(in(request, QStringLiteral("alertApprove")));
        QTRY_COMPARE(label(request, QStringLiteral("alertApprove")), QStringLiteral("อนุมัติแล้ว"));
        QVERIFY(!in(request, QStringLiteral("alertDeclineRequest")));
        QTRY_COMPARE_WITH_TIMEOUT(backendCount("Post /api/v1/subscribes -> 201"), approvals + 1, 10000);
        QVERIFY(colleagueFollowsIcu());
        // The colleague's client follows the channel and gets its notices.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_colleague.state().value(QStringLiteral("subscribed")).toArray().contains(m_icuTopic), 15000);
        QVERIFY(m_colleague.state().value(QStringLiteral("topics")).toArray().contains(m_icuTopic));
        // (Its broker connection restarts for the new topic: a notice sent in that gap may be missed.)
        QVERIFY(m_e2e.postUntil(m_icu, QStringLiteral("เตียง ICU ว่าง %1 เตียง"),
                                [&] { return m_colleague.output().contains("Content: เตียง ICU ว่าง"); }));
    }

    // Invited to a colleague's channel, the demo person joins from the row: one request, the topic
    // stored, the snackbar whose tap opens the channel, and the channel's notices as toasts.
    void joiningAnInvitation() {
        const auto [channel, topic] = colleaguesChannel(QStringLiteral("เวรเปลและรถนอน"));
        QVERIFY(channel != 0);
        QVERIFY(invite(channel));
        const QString invitation = key("invite", channel);
        QTRY_VERIFY_WITH_TIMEOUT(row(invitation), 10000);
        QCOMPARE(label(invitation, QStringLiteral("alertJoin")), QStringLiteral("เข้าร่วม"));
        QCOMPARE(label(invitation, QStringLiteral("alertDecline")), QStringLiteral("ปฎิเสธ"));
        const int follows = backendCount("Post /api/v1/subscribes");
        click(in(invitation, QStringLiteral("alertJoin")));
        int bar = 0;
        QTRY_VERIFY_WITH_TIMEOUT(snackbarShown(QStringLiteral("ตอบรับคำเชิญสำเร็จ"), &bar), 10000);
        QCOMPARE(backendCount("Post /api/v1/subscribes"), follows + 1);
        QVERIFY(Preferences::global()
                    ->getStringList(QStringLiteral("topics"))
                    .value_or(QStringList())
                    .contains(topic));
        QTRY_COMPARE(label(invitation, QStringLiteral("alertJoin")), QStringLiteral("เข้าร่วมแล้ว"));
        QVERIFY(!in(invitation, QStringLiteral("alertDecline")));
        // The snackbar's tap opens the channel on the followed-channel page.
        QTRY_VERIFY_WITH_TIMEOUT(stompWebSocketTopics().contains(topic) &&
                                     stompForegroundClient().state() == StompClient::State::Connected,
                                 15000);
        NotifierController &notifier = *Registry::global().find<NotifierController>();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const auto &s : notifier.publicChannelPages().items())
                    if (s->channelId == channel)
                        return true;
                return false;
            }(),
            10000);
        OverlayService::global().tapSnackbar(bar);
        QTRY_COMPARE(home().navBottomSelectedIndex(), int(HomeController::HomePage));
        QTRY_COMPARE(notifier.activeChannelID(), std::optional<qint64>(channel));
        // Its notices arrive as toasts (the channel is open, so another one is posted elsewhere too).
        const qsizetype toasts = m_e2e.desktop->toasts().size();
        notifier.closeOpenChannel();
        // The subscription to the new channel is sent, not yet held by the broker: send until one
        // notice arrives.
        QVERIFY(m_e2e.postUntil(channel, QStringLiteral("เปลว่างที่ตึกอุบัติเหตุ %1"),
                                [&] { return m_e2e.toastSince(QStringLiteral("เปลว่างที่ตึกอุบัติเหตุ"), toasts); }));
        showInbox();
    }

    // Declining an invitation is local: nothing reaches the backend, the row keeps "ปฎิเสธแล้ว".
    // Declining a join request tells the backend, and the colleague's client gets the rejection.
    void declining() {
        const auto [channel, topic] = colleaguesChannel(QStringLiteral("ประชุมทีมเปล"));
        QVERIFY(invite(channel));
        const QString invitation = key("invite", channel);
        QTRY_VERIFY_WITH_TIMEOUT(row(invitation), 10000);
        const int calls = int(m_backend.output().count("/api/v1/subscribes"));
        click(in(invitation, QStringLiteral("alertDecline")));
        QTRY_COMPARE(label(invitation, QStringLiteral("alertDecline")), QStringLiteral("ปฎิเสธแล้ว"));
        QVERIFY(!in(invitation, QStringLiteral("alertJoin")));
        QTest::qWait(500);
        QCOMPARE(int(m_backend.output().count("/api/v1/subscribes")), calls);
        QCOMPARE(boxAlerts()->get(invitation)->data->value(QStringLiteral("isSubscribed")),
                 QJsonValue(false));
        QVERIFY(!Preferences::global()
                     ->getStringList(QStringLiteral("topics"))
                     .value_or(QStringList())
                     .contains(topic));

        // The colleague asks again; the demo person declines.
        const qsizetype told = m_colleague.output().size();
        QVERIFY(askToJoin());
        const QString request = requestKey(m_icu);
        QTRY_COMPARE_WITH_TIMEOUT(label(request, QStringLiteral("alertApprove")), QStringLiteral("อนุมัติ"),
                                  10000);
        const int deletes = backendCount(
            QStringLiteral("Delete /api/v1/subscribes/%1/%2 -> 200").arg(kColleague).arg(m_icu).toUtf8());
        click(in(request, QStringLiteral("alertDeclineRequest")));
        QTRY_COMPARE(label(request, QStringLiteral("alertDeclineRequest")), QStringLiteral("ปฎิเสธแล้ว"));
        QTRY_COMPARE_WITH_TIMEOUT(
            backendCount(
                QStringLiteral("Delete /api/v1/subscribes/%1/%2 -> 200").arg(kColleague).arg(m_icu).toUtf8()),
            deletes + 1, 10000);
        // The backend took it as a rejection: the colleague's client is told so.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_colleague.output().indexOf("BG: Alert type: REJECT_JOIN_CHANNEL\n", told) > 0, 10000);
        QVERIFY(!colleagueFollowsIcu());
    }

    // Every kind of row with its sentence, dot and Thai date; the join-request chip; leaving the page
    // clears the dots.
    void everyKindOfRow() {
        const QJsonObject names{{QStringLiteral("channelName"), QStringLiteral("กลุ่มทดสอบ")},
                                {QStringLiteral("adminNameTh"), QStringLiteral("ผู้ดูแลระบบ")},
                                {QStringLiteral("adminNameEn"), QStringLiteral("Admin")},
                                {QStringLiteral("channelTypeId"), 1}};
        // Sent back to back: an approval or a removal changes the topics on the live connection, so
        // the alerts right after it arrive too.
        QSignalSpy reconnected(&stompForegroundClient(), &StompClient::connected);
        const auto publish = [&](const QString &type, qint64 channel, QJsonObject data) {
            for (auto it = names.begin(); it != names.end(); ++it)
                data.insert(it.key(), it.value());
            data.insert(QStringLiteral("channelId"), channel);
            QCOMPARE(
                m_backend
                    .dev("POST", QStringLiteral("/dev/alerts"),
                         QJsonObject{{QStringLiteral("alertType"), type}, {QStringLiteral("data"), data}})
                    .status,
                201);
        };
        publish(QStringLiteral("REJECT_JOIN_CHANNEL"), 9002, {{QStringLiteral("userId"), kDemo}});
        publish(QStringLiteral("APPROVE_JOIN_CHANNEL"), 9001, {{QStringLiteral("userId"), kDemo}});
        publish(QStringLiteral("ADMIN_REMOVE_CHANNEL_MEMBER"), 9003, {{QStringLiteral("userId"), kDemo}});
        publish(QStringLiteral("ADMIN_REMOVE_CHANNEL"), 9004,
                {{QStringLiteral("receivers"), QJsonArray{kDemo}}});
        for (const auto &[kind, channel] :
             QList<std::pair<const char *, qint64>>{{"reject_join", 9002},
                                                    {"approve_join", 9001},
                                                    {"admin_remove_channel_member", 9003},
                                                    {"admin_remove_channel", 9004}})
            QTRY_VERIFY2_WITH_TIMEOUT(row(key(kind, channel)), kind, 10000);
        QCOMPARE(reconnected.count(), 0);
        if (QTest::currentTestFailed())
            return;
        const qint64 followed = m_backend.channelNamed(kDemo, kPublicChannel, m_backend.session(kDemo))
                                    .value(QStringLiteral("channelId"))
                                    .toInteger();
        QCOMPARE(m_e2e.post(followed, QStringLiteral("ประชุมประจำเดือน")), 201);

        // (The invitation rows were checked above.)
        const QList<std::pair<QString, QRegularExpression>> rows{
            {requestKey(m_icu), QRegularExpression(QStringLiteral("^คุณ.+ ขอเข้าร่วมกลุ่ม ICU สายธารา$"))},
            {key("approve_join", 9001),
             QRegularExpression(QStringLiteral("^คุณได้รับการอนุมัติคำขอเข้าร่วมกลุ่ม กลุ่มทดสอบ$"))},
            {key("reject_join", 9002),
             QRegularExpression(QStringLiteral("^คุณได้รับการปฏิเสธคำขอเข้าร่วมกลุ่ม กลุ่มทดสอบ$"))},
            {key("admin_remove_channel_member", 9003),
             QRegularExpression(QStringLiteral("^คุณถูกลบออกจากกลุ่ม กลุ่มทดสอบ โดยคุณผู้ดูแลระบบ$"))},
            {key("admin_remove_channel", 9004),
             QRegularExpression(QStringLiteral("^ปิดการใช้งานกลุ่ม กลุ่มทดสอบ โดยคุณผู้ดูแลระบบ$"))},
            {key("new_feed", followed),
             QRegularExpression(QStringLiteral("^โพสต์ใหม่ยังไม่ได้อ่าน \\d+ รายการ จากลุ่ม .+$"))},
        };
        const QRegularExpression thaiDate(
            QStringLiteral("^\\d{1,2} \\S+ 25\\d\\d • \\d{1,2}\\.\\d\\d น\\.$"));
        for (const auto &[k, sentence] : rows) {
            QTRY_VERIFY2_WITH_TIMEOUT(row(k), qPrintable(k), 10000);
            QTextDocument shown;
            shown.setHtml(in(k, QStringLiteral("alertText"))->property("text").toString());
            QVERIFY2(sentence.match(shown.toPlainText()).hasMatch(), qPrintable(shown.toPlainText()));
            QVERIFY2(
                thaiDate.match(in(k, QStringLiteral("alertDate"))->property("text").toString()).hasMatch(),
                qPrintable(in(k, QStringLiteral("alertDate"))->property("text").toString()));
            if (!k.contains(QLatin1String("request_join")))
                QVERIFY2(in(k, QStringLiteral("unreadDot")), qPrintable(k));
        }
        // Both spellings stand as written: "ปฎิเสธ" on buttons, "ปฏิเสธ" in sentences.
        QVERIFY(alerts()
                    .alertList()
                    .row(key("reject_join", 9002))
                    ->details()
                    .text.contains(QStringLiteral("ปฏิเสธ")));

        // The join-request chip shows the one join request.
        click(item(QStringLiteral("chip:คำขอเข้ากลุ่ม")));
        QTRY_COMPARE(alerts().alertCount(), 1);
        QVERIFY(row(requestKey(m_icu)));
        QVERIFY(!row(key("approve_join", 9001)));
        click(item(QStringLiteral("chip:ทั้งหมด")));
        QTRY_VERIFY(alerts().alertCount() >= 7);

        // Leaving the page marks everything read: no dots when the user comes back.
        home().navigationBottomTapped(HomeController::SettingPage);
        QTRY_COMPARE(boxAlerts()->unreadCount(), 0);
        QVERIFY(!home().isHasNewAlert());
        showInbox();
        for (const auto &[k, sentence] : rows)
            if (QQuickItem *r = row(k))
                QVERIFY2(!findVisibleItem(r, QStringLiteral("unreadDot")), qPrintable(k));
    }
};

QTEST_MAIN(TestAlertEndToEnd)
#include "tst_alert_e2e.moc"
