// The open channel's administration against a small HTTP fixture: the member sheet's pages, count
// and search; removing a member; leaving the channel; closing it. Each confirmation is answered as
// the user would (confirm, cancel, or dismiss), and a channel that goes away while the question is
// open gets nothing sent for it.

#include "../../common/notifier_access.h"
#include "../../common/signed_in_fixture.h"
#include "../../common/test_backend.h"
#include "../../common/test_support.h"

#include "core/registry.h"
#include "modules/channel/bindings/channel_binding.h"
#include "modules/create_channel/controllers/create_channel_controller.h"
#include "modules/feed/bindings/feed_binding.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/feed/controllers/feed_group_member_controller.h"
#include "modules/notifier/bindings/notifier_binding.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "routes/sheets.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_foreground.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {
constexpr qint64 kMe = 7;
constexpr qint64 kChannel = 101; // created by kMe, public
constexpr qint64 kMember = 11;

QByteArray followed(std::optional<int> total) {
    QJsonArray data;
    for (int i = 0; i < 3; ++i)
        data.append(
            QJsonObject{{QStringLiteral("channelId"), kChannel + i},
                        {QStringLiteral("channelName"), QStringLiteral("กลุ่ม %1").arg(kChannel + i)},
                        {QStringLiteral("channelTopic"), QStringLiteral("topic/g%1").arg(kChannel + i)},
                        {QStringLiteral("channelTypeId"), 1},
                        {QStringLiteral("creater"), i == 0 ? kMe : 99}});
    QJsonObject body{{QStringLiteral("data"), data}};
    if (total)
        body.insert(QStringLiteral("total"), *total);
    return QJsonDocument(body).toJson();
}

QByteArray members(int from, int count, int total) {
    QJsonArray data;
    for (int i = 0; i < count; ++i)
        data.append(QJsonObject{{QStringLiteral("googleUserId"), from + i},
                                {QStringLiteral("displayNameTh"), QStringLiteral("สมาชิก %1").arg(from + i)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("total"), total}})
        .toJson();
}
} // namespace

class TestFeedAdmin : public QObject {
    Q_OBJECT

    TestBackend m_backend;
    QTemporaryDir m_dir;
    int m_run = 0;
    int m_memberCount = 3; // members on the backend (ids from kMember on)
    int m_removeStatus = 200;
    int m_closeStatus = 200;
    int m_leaveStatus = 200;
    std::optional<int> m_total = 3;
    const QString m_membership = QStringLiteral("/api/v1/user-membership");
    const QString m_remove =
        QStringLiteral("/api/v1/admin-remove-channel-member/%1/%2").arg(kMember).arg(kChannel);
    const QString m_close = QStringLiteral("/api/v1/channels/%1/%2").arg(kChannel).arg(kMe);
    const QString m_leave = QStringLiteral("/api/v1/subscribes/%1/%2").arg(kMe).arg(kChannel);
    const QString m_reset = QStringLiteral("/api/v1/reset-unread-message");

    NotifierController &notifier() { return *Registry::global().find<NotifierController>(); }
    FeedController &feed() { return *Registry::global().find<FeedController>(); }

    /// Opens followed channel @p channelId (loaded in the public list).
    void open(qint64 channelId) {
        PagedList<Subscribe> &list = NotifierControllerTestAccess::publicList(notifier());
        list.loadNextPage();
        QTRY_VERIFY(list.rowCount() == 3);
        notifier().tapChannel(channelId);
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(channelId));
    }
    /// Waits for the dialog @p name and closes it with @p result, as its buttons (or a dismissal) do.
    void answer(const QString &name, const QVariant &result) {
        int id = 0;
        QTRY_VERIFY((id = [&] {
                        for (const QVariantMap &e : OverlayService::global().entries())
                            if (e.value(QStringLiteral("name")) == name)
                                return e.value(QStringLiteral("id")).toInt();
                        return 0;
                    }()) != 0);
        OverlayService::global().close(id, result);
    }
    void closeErrorDialog() { answer(QStringLiteral("ApiErrorDialog"), QVariant()); }
    int count(const QString &path) { return int(m_backend.seen(path).size()); }
    /// Member sheet of the open channel, its first page loaded.
    FeedGroupMemberController *openMembers() {
        auto *members = new FeedGroupMemberController();
        Registry::global().put(members);
        members->memberPages().loadNextPage();
        return members;
    }

private Q_SLOTS:
    void initTestCase() {
        m_backend.on(QStringLiteral("/api/v1/subscribes"),
                     [this](const QHttpServerRequest &) { return TestBackend::json(followed(m_total)); });
        m_backend.on(m_membership, [this](const QHttpServerRequest &request) {
            const int page = QUrlQuery(request.url()).queryItemValue(QStringLiteral("page")).toInt();
            const int from = (page - 1) * 100;
            const int count = qBound(0, m_memberCount - from, 100);
            return TestBackend::json(members(int(kMember) + from, count, m_memberCount));
        });
        m_backend.on(m_remove, [this](const QHttpServerRequest &) {
            if (m_removeStatus == 200)
                --m_memberCount; // the last member goes (the fixture's list is by count)
            return TestBackend::json("{\"data\":{}}", m_removeStatus);
        });
        m_backend.on(m_close, [this](const QHttpServerRequest &) {
            return TestBackend::json("{\"data\":{}}", m_closeStatus);
        });
        m_backend.on(m_leave, [this](const QHttpServerRequest &) {
            return TestBackend::json("{\"data\":{}}", m_leaveStatus);
        });
        m_backend.on(m_reset, [](const QHttpServerRequest &) { return TestBackend::json("{\"data\":{}}"); });
        m_backend.on(QStringLiteral("/api/v1/messages"),
                     [](const QHttpServerRequest &) { return TestBackend::json("{\"data\":[]}"); });
    }

    void init() {
        m_backend.releaseAll();
        m_memberCount = 3;
        m_removeStatus = m_closeStatus = m_leaveStatus = 200;
        m_total = 3;
        GoogleUser me;
        me.googleUserId = kMe;
        startSignedIn(m_backend.port(), m_dir.filePath(QString::number(++m_run)), me);
        Preferences::global()->setStringList(QLatin1String(Preferences::kTopics),
                                             {QStringLiteral("topic/g101"), QStringLiteral("topic/g102")});
        Registry::RouteScope scope(Registry::global(), QStringLiteral("/home"));
        NotifierBinding::dependencies();
        FeedBinding::dependencies();
        ChannelBinding::dependencies();
        m_backend.requests.clear();
    }
    void cleanupTestCase() { stompWebSocketDeactivateForeground(); }

    // Pages of 100 by offset: 100 members are a full page that goes on at key 100 (page 2); the query
    // keeps its order; the count heading comes from the answer and starts afresh for each sheet.
    void memberPages_data() {
        QTest::addColumn<int>("onBackend");
        QTest::addColumn<int>("pages");
        QTest::newRow("three") << 3 << 1;
        QTest::newRow("exactly a hundred") << 100 << 2;
        QTest::newRow("a hundred and one") << 101 << 2;
    }
    void memberPages() {
        QFETCH(int, onBackend);
        QFETCH(int, pages);
        m_memberCount = onBackend;
        open(kChannel);
        feed().setTotalUserMemberChannel(42); // what an earlier sheet left
        FeedGroupMemberController *members = openMembers();
        QCOMPARE(feed().totalUserMemberChannel(), 0);
        QTRY_VERIFY(members->memberPages().hasItemList());
        QCOMPARE(feed().totalUserMemberChannel(), onBackend);
        QCOMPARE(m_backend.seen(m_membership).first().query,
                 QStringLiteral("channelId=101&userId=7&page=1&pageSize=100&search="));
        if (pages == 2) {
            QCOMPARE(members->memberPages().nextPageKey(), std::optional<int>(100));
            members->memberPages().loadNextPage();
            QTRY_COMPARE(count(m_membership), 2);
            QCOMPARE(
                QUrlQuery(m_backend.seen(m_membership).last().query).queryItemValue(QStringLiteral("page")),
                QStringLiteral("2"));
        }
        // Complete once the last page landed (with exactly a hundred, an empty second page).
        QTRY_COMPARE(int(members->memberPages().status()), int(PagedListModel::Completed));
        QCOMPARE(members->memberPages().rowCount(), onBackend);
        QVERIFY(!members->memberPages().nextPageKey());
        QVERIFY(members->isAdminGroup());
    }

    // The search reloads once, 500 ms after the last change, with the text of that moment.
    void memberSearchPauses() {
        open(kChannel);
        FeedGroupMemberController *members = openMembers();
        QTRY_COMPARE(count(m_membership), 1);
        for (const char *typed : {"ส", "สม", "สมา"}) {
            members->setSearchText(QString::fromUtf8(typed));
            members->onSearchBox();
            QTest::qWait(100);
        }
        QTest::qWait(300);
        QCOMPARE(count(m_membership), 1);
        QTRY_COMPARE(count(m_membership), 2);
        QCOMPARE(
            QUrlQuery(m_backend.seen(m_membership).last().query).queryItemValue(QStringLiteral("search")),
            QStringLiteral("สมา"));
    }

    // Removing a member: only a strict true removes; whatever the backend says the list reloads, so a
    // member the backend kept (a 500, after its error dialog) stays listed.
    void removeMember_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("deletes");
        QTest::addColumn<int>("listed");
        QTest::newRow("confirmed") << QVariant(true) << 200 << 1 << 2;
        QTest::newRow("confirmed, backend fails") << QVariant(true) << 500 << 1 << 3;
        QTest::newRow("cancelled") << QVariant(false) << 200 << 0 << 3;
        QTest::newRow("dismissed") << QVariant() << 200 << 0 << 3;
        QTest::newRow("a true text is not a confirmation")
            << QVariant(QStringLiteral("true")) << 200 << 0 << 3;
    }
    void removeMember() {
        QFETCH(QVariant, answer);
        QFETCH(int, status);
        QFETCH(int, deletes);
        QFETCH(int, listed);
        m_removeStatus = status;
        open(kChannel);
        FeedGroupMemberController *members = openMembers();
        QTRY_COMPARE(members->memberPages().rowCount(), 3);
        const int pagesBefore = count(m_membership);
        members->removeMember({{QStringLiteral("googleUserId"), kMember},
                               {QStringLiteral("displayNameTh"), QStringLiteral("<b>สมาชิก</b>")}});
        this->answer(QStringLiteral("ConfirmRemoveChannelMemberWidget"), answer);
        if (status != 200)
            closeErrorDialog();
        if (deletes > 0)
            QTRY_COMPARE(count(m_membership), pagesBefore + 1); // reloaded
        else
            QTest::qWait(200);
        QCOMPARE(count(m_remove), deletes);
        QTRY_COMPARE(members->memberPages().rowCount(), listed);
        QCOMPARE(OverlayService::global().count(), 0);
    }

    // The question names the member as sent (the view shows it as text); one for a missing name.
    void removeQuestionNamesTheMember() {
        open(kChannel);
        FeedGroupMemberController *members = openMembers();
        members->removeMember({{QStringLiteral("googleUserId"), kMember}});
        QTRY_COMPARE(OverlayService::global().count(), 1);
        const QVariantMap shown = OverlayService::global().entries().first();
        const QVariantMap properties = shown.value(QStringLiteral("properties")).toMap();
        QCOMPARE(properties.value(QStringLiteral("displayNameTh")).toString(),
                 QStringLiteral("{DisplayNameTh}"));
        QCOMPARE(properties.value(QStringLiteral("displayNameEn")).toString(),
                 QStringLiteral("{DisplayNameEn}"));
        QCOMPARE(properties.value(QStringLiteral("channelName")).toString(), QStringLiteral("กลุ่ม 101"));
        answer(QStringLiteral("ConfirmRemoveChannelMemberWidget"), false);
    }

    // The sheet belongs to the channel open when it opened: when that channel stops being the open one
    // while the question is shown, a confirmation sends nothing; another sheet's member is not removed.
    void removalForAChannelGoneSendsNothing() {
        open(kChannel);
        FeedGroupMemberController *members = openMembers();
        QTRY_COMPARE(members->memberPages().rowCount(), 3);
        members->removeMember({{QStringLiteral("googleUserId"), kMember}});
        QTRY_COMPARE(OverlayService::global().count(), 1);
        NotifierControllerTestAccess::setActiveChannelId(notifier(),
                                                         std::nullopt); // removed from it by an alert, say
        answer(QStringLiteral("ConfirmRemoveChannelMemberWidget"), true);
        QTest::qWait(300);
        QCOMPARE(count(m_remove), 0);
        // A member sheet of a channel the user did not create offers no removal at all.
        Registry::global().remove<FeedGroupMemberController>(true);
        open(kChannel + 1);
        FeedGroupMemberController *other = openMembers();
        QVERIFY(!other->isAdminGroup());
        other->removeMember({{QStringLiteral("googleUserId"), kMember}});
        QTest::qWait(200);
        QCOMPARE(OverlayService::global().count(), 0);
    }

    // The member and invite sheets close by themselves once their channel stops being the open one
    // (closed, left, the user removed by an alert), and their controllers go with them.
    void sheetsCloseWhenTheirChannelGoes_data() {
        QTest::addColumn<bool>("invite");
        QTest::newRow("members") << false;
        QTest::newRow("invite") << true;
    }
    void sheetsCloseWhenTheirChannelGoes() {
        QFETCH(bool, invite);
        open(kChannel);
        bool ended = false;
        auto run = [&]() -> QCoro::Task<> {
            if (invite)
                co_await Sheets::global().invite(false);
            else
                co_await Sheets::global().members();
            ended = true;
        };
        auto task = run();
        QTRY_COMPARE(OverlayService::global().count(), 1);
        QVERIFY(invite ? Registry::global().isRegistered<CreateChannelController>()
                       : Registry::global().isRegistered<FeedGroupMemberController>());
        NotifierControllerTestAccess::setActiveChannelId(notifier(), std::nullopt);
        QTRY_VERIFY(ended);
        QCOMPARE(OverlayService::global().count(), 0); // no success dialog either
        QVERIFY(!Registry::global().isRegistered<CreateChannelController>());
        QVERIFY(!Registry::global().isRegistered<FeedGroupMemberController>());
    }

    // Leaving: after a strict true the channel's row goes, its total drops by one (an absent total
    // counts as one; never below zero), nothing is reported read, the topic is dropped. A refused
    // leave changes nothing.
    void leaving_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariant>("total");      // the list's total before
        QTest::addColumn<QVariant>("totalAfter"); // null: absent
        QTest::addColumn<bool>("left");
        QTest::newRow("confirmed") << QVariant(true) << 200 << QVariant(3) << QVariant(2) << true;
        QTest::newRow("confirmed, no total") << QVariant(true) << 200 << QVariant() << QVariant(0) << true;
        QTest::newRow("confirmed, total zero") << QVariant(true) << 200 << QVariant(0) << QVariant(0) << true;
        QTest::newRow("backend fails") << QVariant(true) << 500 << QVariant(3) << QVariant(3) << false;
        QTest::newRow("cancelled") << QVariant(false) << 200 << QVariant(3) << QVariant(3) << false;
        QTest::newRow("dismissed") << QVariant() << 200 << QVariant(3) << QVariant(3) << false;
    }
    void leaving() {
        QFETCH(QVariant, answer);
        QFETCH(int, status);
        QFETCH(QVariant, total);
        QFETCH(QVariant, totalAfter);
        QFETCH(bool, left);
        m_leaveStatus = status;
        m_total = total.isNull() ? std::nullopt : std::optional<int>(total.toInt());
        open(kChannel);
        const int resets = count(m_reset);
        feed().leaveChannel();
        this->answer(QStringLiteral("ConfirmUnsubscribeChannelWidget"), answer);
        if (status != 200)
            closeErrorDialog();
        if (left)
            QTRY_VERIFY(!notifier().activeChannelID());
        else
            QTest::qWait(300);
        QCOMPARE(count(m_leave), answer == QVariant(true) ? 1 : 0);
        QCOMPARE(notifier().activeChannelID().has_value(), !left);
        const auto &items = notifier().publicChannelPages().items();
        QCOMPARE(
            std::any_of(items.begin(), items.end(), [](const auto &s) { return s->channelId == kChannel; }),
            !left);
        const std::optional<qint64> after = notifier().totalCountPublicChannel();
        QCOMPARE(after ? QVariant(int(*after)) : QVariant(), totalAfter);
        QCOMPARE(Preferences::global()
                     ->getStringList(QLatin1String(Preferences::kTopics))
                     .value_or(QStringList())
                     .contains(QStringLiteral("topic/g101")),
                 !left);
        QCOMPARE(count(m_reset), resets); // never a read report for the channel left
    }

    // Closing: a confirmed close leaves the channel without a read report; a refused close (500, its
    // error dialog) leaves it open; a dismissed question sends nothing.
    void closing_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("deletes");
        QTest::addColumn<bool>("closed");
        QTest::newRow("confirmed") << QVariant(true) << 200 << 1 << true;
        QTest::newRow("backend fails") << QVariant(true) << 500 << 1 << false;
        QTest::newRow("dismissed") << QVariant() << 200 << 0 << false;
    }
    void closing() {
        QFETCH(QVariant, answer);
        QFETCH(int, status);
        QFETCH(int, deletes);
        QFETCH(bool, closed);
        m_closeStatus = status;
        open(kChannel);
        const int resets = count(m_reset);
        feed().disableChannel();
        this->answer(QStringLiteral("ConfirmRemoveChannelWidget"), answer);
        if (status != 200)
            closeErrorDialog();
        if (closed)
            QTRY_VERIFY(!notifier().activeChannelID());
        else
            QTest::qWait(300);
        QCOMPARE(count(m_close), deletes);
        QCOMPARE(notifier().activeChannelID().has_value(), !closed);
        QCOMPARE(count(m_reset), resets);
        QCOMPARE(OverlayService::global().count(), 0); // no error after a successful close
        // Leaving the home screen later reports nothing for a closed channel either.
        if (closed) {
            Registry::global().remove<FeedController>(true);
            QTest::qWait(200);
            QCOMPARE(count(m_reset), resets);
        }
    }
};

QTEST_MAIN(TestFeedAdmin)
#include "tst_feed_admin.moc"
