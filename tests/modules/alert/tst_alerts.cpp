// The alert inbox against a real alert store file and a small HTTP fixture: the chips and the order,
// one row change per stored alert, the invitation and join-request actions with their requests and
// stored changes, presses while an action runs, payloads of the wrong shape, and the rows on screen.

#include "../../common/log_capture.h"
#include "../../common/notifier_access.h"
#include "../../common/overlay_helpers.h"
#include "../../common/quick_helpers.h"
#include "../../common/signed_in_fixture.h"
#include "../../common/test_backend.h"
#include "../../common/test_support.h"

#include "core/qml_engine.h"
#include "core/registry.h"
#include "data/alert_invite_join_channel_model.h"
#include "modules/alert/bindings/alert_binding.h"
#include "modules/alert/controllers/alert_controller.h"
#include "modules/home/bindings/home_binding.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThread>

#include <functional>

namespace {
// The signed-in user. The literal keys in the tests, such as "7_key_invite_1", begin with this
// number, so a change here must be carried into them.
constexpr qint64 kMe = 7;
// A second person whose records lie in the same store. The list must leave them out, although
// marking the inbox read reaches them too.
constexpr qint64 kOther = 99;
// The person asking to join. The number stands in the payload of joinRequest() and again in the
// path of m_decline, so a decline is answered by the fixture only while both agree.
constexpr qint64 kRequester = 31;

// An invitation not answered yet: it carries no isSubscribed, which the inbox adds as true on
// joining and false on declining. For channel 1 the name is "กลุ่ม 1" and the topic "topic/g1",
// the topic the acceptance test later looks for in the preferences.
QJsonObject invite(qint64 channel, bool needsApproval = false,
                   const QString &inviter = QStringLiteral("สมชาย")) {
    return {{QStringLiteral("channelId"), channel},
            {QStringLiteral("channelName"), QStringLiteral("กลุ่ม %1").arg(channel)},
            {QStringLiteral("channelTopic"), QStringLiteral("topic/g%1").arg(channel)},
            {QStringLiteral("channelTypeId"), 1},
            {QStringLiteral("inviterNameTH"), inviter},
            {QStringLiteral("isReqApprove"), needsApproval}};
}
// Also serves as the payload of APPROVE_JOIN_CHANNEL and REJECT_JOIN_CHANNEL records in these
// tests, whose sentences need the channel's name but not the requester's.
QJsonObject joinRequest(qint64 channel) {
    return {{QStringLiteral("subscribeId"), 5},
            {QStringLiteral("channelId"), channel},
            {QStringLiteral("userId"), kRequester},
            {QStringLiteral("requesterNameTh"), QStringLiteral("สมหญิง")},
            {QStringLiteral("requesterNameEn"), QStringLiteral("Somying")},
            {QStringLiteral("channelName"), QStringLiteral("กลุ่ม %1").arg(channel)},
            {QStringLiteral("channelTopic"), QStringLiteral("topic/g%1").arg(channel)},
            {QStringLiteral("channelTypeId"), 1},
            {QStringLiteral("createrId"), kMe}};
}
QJsonObject removal(qint64 channel) {
    return {{QStringLiteral("channelId"), channel},
            {QStringLiteral("channelName"), QStringLiteral("กลุ่ม %1").arg(channel)},
            {QStringLiteral("adminNameTh"), QStringLiteral("ผู้ดูแล")},
            {QStringLiteral("adminNameEn"), QStringLiteral("Admin")}};
}
// A post's payload has a title but no channelName. The row's sentence shows the title, while the
// avatar seed must come from the followed lists.
QJsonObject notice(qint64 channel) {
    return {{QStringLiteral("id"), QStringLiteral("n%1").arg(channel)},
            {QStringLiteral("title"), QStringLiteral("กลุ่ม %1").arg(channel)},
            {QStringLiteral("content"), QStringLiteral("ประกาศ")},
            {QStringLiteral("channelId"), channel},
            {QStringLiteral("channelTypeId"), 1}};
}

/// A record as the dispatch stores it: key kind @p kind ("invite", "request_join", …).
AlertBoxHive alert(const char *kind, const QString &type, qint64 channel, const QString &date,
                   std::optional<QJsonObject> data, qint64 user = kMe) {
    AlertBoxHive r;
    // User, kind and channel make up the key, so alertKey(7, "invite", 1) is "7_key_invite_1", and
    // storing the same three again replaces the record. The kind in the key is independent of the
    // alert type; unusablePayloads() uses the kind "x" with several types.
    r.id = alertKey(user, kind, channel);
    r.alertType = type;
    // Callers that want an undated record pass a null string here; such records sort to the end
    // and show "-" as their date.
    r.createdAt = DateTime::parse(date);
    r.data = std::move(data);
    r.userId = user;
    // Gives a post something to show: its sentence reads "2 รายการ". Tests that need a post
    // already read set the count to 0, and that record then has no visible row.
    if (type == QLatin1String("NEW_FEED"))
        r.unreadCount = 2;
    return r;
}

AlertBox &box() {
    return *boxAlerts();
}
// QVERIFY returns from this helper alone, so after a failed write the test is marked failed but
// the calling code still runs on.
void put(const AlertBoxHive &r) {
    QVERIFY(box().put(r.id, r));
}

// The keys in list order. Records that show no row are included, since they are held by the list
// as well.
QStringList ids(const AlertController &c) {
    QStringList out;
    for (const AlertBoxHive &r : c.alerts())
        out << r.id;
    return out;
}
} // namespace

// Each test calls start() for a fresh signed-in session, then drives the controller directly or
// through the view. Results are read from three places that must agree: the store, the list model
// and the requests recorded by m_backend. Holding a path on the backend freezes an action half
// way, which lets a test look at the state before the answer or press again.
class TestAlerts : public QObject {
    Q_OBJECT

    TestBackend m_backend;
    // Its port goes into the image address that rowsOnScreen() hides in a channel name; a request
    // arriving here would show that the name was treated as markup.
    TestBackend m_outside; // a host nobody configured
    QTemporaryDir m_dir;
    // Numbers the store directories "1", "2" and so on below m_dir. The temporary directory lives
    // as long as the test object, so without the counter a test would open the records of the one
    // before.
    int m_run = 0;
    // Read by the handler when a request arrives, not when it is registered, so a test can change
    // the answer between two presses. init() puts it back to success.
    int m_subscribeStatus = 201;
    int m_deleteStatus = 200;
    const QString m_subscribes = QStringLiteral("/api/v1/subscribes");
    // Comes out as /api/v1/subscribes/31/202. The channel is fixed, so a test that declines a join
    // request has to use channel 202 to reach this handler.
    const QString m_decline = QStringLiteral("/api/v1/subscribes/%1/%2").arg(kRequester).arg(202);

    /// Starts signed in as kMe with the stored records, then the inbox (and, with @p channels, the
    /// directory and the followed lists it talks to).
    AlertController &start(const QList<AlertBoxHive> &records, bool channels = true) {
        GoogleUser me;
        me.googleUserId = kMe;
        // Sign-in comes before the records and the records before the bindings: the inbox starts
        // with them already stored, and whatever a test puts afterwards reaches it as single
        // changes.
        startSignedIn(m_backend.port(), m_dir.filePath(QString::number(++m_run)), me);
        for (const AlertBoxHive &r : records)
            put(r);
        Registry::RouteScope scope(Registry::global(), QStringLiteral("/home"));
        if (channels)
            HomeBinding::dependencies(); // the shell: followed lists, directory, inbox
        else
            AlertBinding::dependencies();
        // Drops the requests recorded while signing in and starting, so tests can compare counts
        // from zero, as in requests("POST") == 1 or requests.isEmpty().
        m_backend.requests.clear();
        return *Registry::global().find<AlertController>();
    }
    // Counts by method over the recorded requests whatever their path, so the reads of the
    // followed lists do not disturb a count of "POST".
    int requests(const QByteArray &method) {
        int n = 0;
        for (const auto &r : m_backend.requests)
            n += r.method == method ? 1 : 0;
        return n;
    }
    // A key that is not stored gives a default record instead of dereferencing an empty optional,
    // so the comparison that follows reports the difference.
    static AlertBoxHive stored(const QString &key) { return box().get(key).value_or(AlertBoxHive()); }
    // Waits for some overlay to appear, then closes the topmost one. It does not look at which
    // overlay that is, so call it only where an error is expected.
    void closeErrorDialog() {
        QTRY_VERIFY(OverlayService::global().count() > 0);
        OverlayService::global().closeTopmost();
    }

    /// The inbox's view in a window of its own.
    static void showInbox(QQmlEngine &engine, std::unique_ptr<QObject> &root) {
        // The engine has to be prepared before the component is given its source, which imports
        // Ovu. The caller declares the engine before the root object, so the root is destroyed
        // first and does not outlive its engine.
        prepareQmlEngine(engine);
        QQmlComponent component(&engine);
        // The address only gives the inline source a base; no file needs to exist there. The
        // window is tall so that rowsOnScreen() finds its seven rows without scrolling.
        component.setData("import QtQuick\nimport Ovu\nWindow { width: 600; height: 1400; visible: true\n"
                          "AlertView { anchors.fill: parent } }",
                          QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("alerts_test.qml"))));
        // Loading may finish in a later pass of the event loop, and create() on a component that
        // is not ready returns null.
        QTRY_VERIFY2(component.status() != QQmlComponent::Loading, "still loading");
        root.reset(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // Waits for the window system to show the window, since the tests go on to look for
        // visible items and to click them.
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow *>(root.get())));
    }

private Q_SLOTS:
    void initTestCase() {
        m_backend.on(m_subscribes, [this](const QHttpServerRequest &request) {
            // Reads of the followed lists share this path with the POST. They get an empty list
            // whatever m_subscribeStatus says, so a test with status 500 fails the subscription
            // alone and not the start of the shell.
            if (request.method() == QHttpServerRequest::Method::Get)
                return TestBackend::json("{\"data\":[],\"total\":0}");
            return TestBackend::json("{\"data\":{}}", m_subscribeStatus);
        });
        // One status serves the single DELETE route, again looked up at the time of the request.
        m_backend.on(m_decline, [this](const QHttpServerRequest &) {
            return TestBackend::json("{\"data\":{}}", m_deleteStatus);
        });
    }
    void init() {
        // A script or component error of a row is a fault of that row, even when the list looks right.
        QTest::failOnWarning(
            QRegularExpression(QStringLiteral("TypeError|ReferenceError|Cannot instantiate")));
        // A test that failed between hold() and its release leaves requests waiting; they are let
        // go here so that the next test and each further data row begins with a backend that
        // answers.
        m_backend.releaseAll();
        m_subscribeStatus = 201;
        m_deleteStatus = 200;
    }
    // The foreground STOMP client is reached through a global function and shared by the whole
    // process, so it is deactivated after each test rather than carried into the next session.
    void cleanupTestCase() { stompWebSocketDeactivateForeground(); }

    // The chips keep the signed-in user's records of their kind, newest first, undated ones last.
    void chips_data() {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QStringList>("expected");
        // The order follows from the dates in chips(): 3 March, 2 March, 1 March at 10:00, 1 March
        // at 08:00, then the undated approval. Record 6 is the newest of them, on 5 March, but
        // belongs to kOther and must not appear.
        const QStringList all{QStringLiteral("7_key_new_feed_4"), QStringLiteral("7_key_request_join_2"),
                              QStringLiteral("7_key_admin_remove_channel_5"),
                              QStringLiteral("7_key_invite_1"), QStringLiteral("7_key_approve_join_3")};
        QTest::newRow("all") << QStringLiteral("ทั้งหมด") << all;
        QTest::newRow("invitations") << QStringLiteral("คำเชิญเข้ากลุ่ม") << QStringList{all[3]};
        QTest::newRow("join requests") << QStringLiteral("คำขอเข้ากลุ่ม") << QStringList{all[1]};
        // A chip text the controller does not know filters nothing and gives the full list.
        QTest::newRow("no such chip") << QStringLiteral("อื่น ๆ") << all;
    }
    void chips() {
        QFETCH(QString, chip);
        QFETCH(QStringList, expected);
        AlertController &c = start({
            alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), 1, QStringLiteral("2026-03-01T08:00:00"),
                  invite(1)),
            alert("request_join", QStringLiteral("REQUEST_JOIN_CHANNEL"), 2,
                  QStringLiteral("2026-03-02T08:00:00"), joinRequest(2)),
            alert("approve_join", QStringLiteral("APPROVE_JOIN_CHANNEL"), 3, QString(), joinRequest(3)),
            alert("new_feed", QStringLiteral("NEW_FEED"), 4, QStringLiteral("2026-03-03T08:00:00"),
                  notice(4)),
            alert("admin_remove_channel", QStringLiteral("ADMIN_REMOVE_CHANNEL"), 5,
                  QStringLiteral("2026-03-01T10:00:00"), removal(5)),
            alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), 6, QStringLiteral("2026-03-05T08:00:00"),
                  invite(6), kOther),
        });
        c.setChoiceChips(chip);
        QCOMPARE(ids(c), expected);
        // Re-reading the store gives the same list.
        c.filterAlert();
        QCOMPARE(ids(c), expected);
    }

    // Many records, dated and undated, stored in any order and then one by one: the list is always
    // in the one order (newest first, undated last, equal times by key), never a crash.
    void manyRecordsKeepOneOrder() {
        QList<AlertBoxHive> records;
        // The global generator is seeded differently on each run, so the mix varies; the checks
        // below are properties that hold for any mix, not fixed results.
        auto *random = QRandomGenerator::global();
        const auto make = [&](int i) {
            // About one record in four is undated. The others share nine possible times, three
            // days by three hours, such as "2026-03-02T01:00:00", so hundreds of records tie and
            // the order among them has to come from the key.
            const QString date = random->bounded(4) == 0
                                     ? QString()
                                     : QStringLiteral("2026-03-%1T0%2:00:00")
                                           .arg(1 + random->bounded(3), 2, 10, QLatin1Char('0'))
                                           .arg(random->bounded(3));
            return alert("new_feed", QStringLiteral("NEW_FEED"), 1000 + i, date, notice(1000 + i));
        };
        for (int i = 0; i < 1000; ++i)
            records << make(i);
        AlertController &c = start(records);
        // Listens to the model's signals from here on and fails the test when a change breaks the
        // item model rules, for example a row count that does not match an announced insertion.
        QAbstractItemModelTester tester(&c.alertList(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 1000; i < 1200; ++i)
            put(make(i));
        // make() adds 1000 to its argument, so bounded(1200) hits a key that is already stored.
        // The records change their times but not their number, and the size stays 1200.
        for (int i = 0; i < 50; ++i) { // moves: new times for stored records
            AlertBoxHive r = make(int(random->bounded(1200)));
            put(r);
        }
        const QList<AlertBoxHive> shown = c.alerts();
        QCOMPARE(shown.size(), 1200);
        // Checks neighbours in both directions. The first check alone would accept two records
        // that compare equal, whose places could then differ between a full read and single
        // changes.
        for (int i = 1; i < shown.size(); ++i) {
            QVERIFY2(!newerFirst(shown[i], shown[i - 1]), qPrintable(shown[i].id));
            QVERIFY(newerFirst(shown[i - 1], shown[i])); // strict: no two equal
        }
        // Covers the two ends: undated records must not come first while dated ones exist. With a
        // quarter of 1200 records undated, at least one is as good as certain, so the last must
        // have no date.
        QVERIFY(!shown.first().createdAt || shown.first().createdAt >= shown[1].createdAt);
        QVERIFY(!shown.last().createdAt);
        QStringList applied = ids(c);
        c.filterAlert();
        QCOMPARE(ids(c), applied); // one change at a time gives what a full read gives
    }

    // A large inbox's rows, whose payloads are only checked until a row is shown, are the ones a
    // description of one record at a time gives, in the same order, for every kind, a payload of
    // the wrong shape, and the summaries' channel names.
    void aLargeInboxIsDescribedAsOneRowAtATime() {
        QList<AlertBoxHive> records;
        auto *random = QRandomGenerator::global();
        for (int i = 0; i < 3000; ++i) {
            const QString date = random->bounded(5) == 0 ? QString()
                                                         : QStringLiteral("2026-03-0%1T0%2:00:00")
                                                               .arg(1 + random->bounded(3))
                                                               .arg(random->bounded(4));
            // Five kinds in turn give 600 records of each. The channel id is the index, so the
            // keys are unique and none of the 3000 records replaces another.
            switch (i % 5) {
            case 0:
                records << alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), i, date, invite(i));
                break;
            case 1:
                records << alert("request_join", QStringLiteral("REQUEST_JOIN_CHANNEL"), i, date,
                                 joinRequest(i));
                break;
            case 2:
                records << alert("remove_member", QStringLiteral("ADMIN_REMOVE_CHANNEL_MEMBER"), i, date,
                                 removal(i));
                break;
            case 3:
                records << alert("new_feed", QStringLiteral("NEW_FEED"), i, date, notice(i));
                break;
            default: // the wrong shape: it shows no row
                // The id is text where a number is expected, so the payload is rejected with a
                // "wrong shape" warning and the record stays in the list without a kind.
                records << alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), i, date,
                                 QJsonObject{{QStringLiteral("channelId"), QStringLiteral("not a number")}});
            }
        }
        // Answers "ช่อง 3" where a notice's own title says "กลุ่ม 3", so the avatar check below
        // can tell which of the two names was used.
        const AlertListModel::ChannelNames names = [](qint64 channelId) {
            return QStringLiteral("ช่อง %1").arg(channelId);
        };
        QList<AlertBoxHive> expectedOrder = records;
        // newerFirst settles equal times by key and the keys are unique, so there is one correct
        // order to compare against.
        std::stable_sort(expectedOrder.begin(), expectedOrder.end(), newerFirst);

        const QRegularExpression wrongShape(QStringLiteral("wrong shape"));
        // 600 malformed payloads, described once by the model and once by AlertRow::describe, make
        // 1200 warnings. QTest fails the test when an expected message does not arrive, so a
        // description that is skipped is noticed. The expectations must be set before the model is
        // filled.
        for (int i = 0; i < 600 * 2; ++i) // the two descriptions below each log every bad payload once
            QTest::ignoreMessage(QtWarningMsg, wrongShape);
        AlertListModel model;
        model.setChannelNames(names);
        model.reset(records);
        QCOMPARE(model.rows().size(), expectedOrder.size());
        int shown = 0;
        for (int i = 0; i < expectedOrder.size(); ++i) {
            const AlertRow one = AlertRow::describe(expectedOrder[i]);
            // The details() of a model row are asked for here, after the reset, and must match
            // those of a record described alone; this is where a payload that was merely checked
            // so far gets read in full.
            const AlertRow &row = model.rows()[i];
            QCOMPARE(row.record.id, one.record.id);
            QCOMPARE(row.kind, one.kind);
            QCOMPARE(row.details().text, one.details().text);
            QCOMPARE(row.details().styledText, one.details().styledText);
            QCOMPARE(row.details().channelName, one.details().channelName);
            QCOMPARE(row.details().channelId, one.details().channelId);
            // The seed is empty exactly for the rows without a kind. For a post it must be the
            // looked-up channel name, which the next check pins down.
            QCOMPARE(model.avatarSeed(row).isEmpty(), one.kind.isEmpty());
            if (one.kind == QLatin1String("newFeed"))
                QCOMPARE(model.avatarSeed(row), names(*one.details().channelId));
            shown += one.kind.isEmpty() ? 0 : 1;
        }
        QCOMPARE(model.shownCount(), shown);
        // 3000 records less the 600 malformed ones. The literal keeps the test from passing when
        // both descriptions drop the same rows.
        QCOMPARE(shown, 2400);
    }

    // A stored alert is one row change: inserted, changed in place, moved, or ignored for another
    // user; marking all read changes the rows' read state alone.
    void aStoredAlertIsOneRowChange() {
        AlertController &c = start({alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), 1,
                                          QStringLiteral("2026-03-01T08:00:00"), invite(1))});
        AlertListModel &m = c.alertList();
        // The spies are attached after start(), so the first filling of the list is not counted
        // and the numbers below belong to single stored records.
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);

        AlertBoxHive later = alert("request_join", QStringLiteral("REQUEST_JOIN_CHANNEL"), 2,
                                   QStringLiteral("2026-03-02T08:00:00"), joinRequest(2));
        put(later);
        QCOMPARE(inserted.size(), 1);
        // Argument 1 of rowsInserted is the first new row. The request of 2 March is newer than
        // the invitation of 1 March, so it enters at row 0.
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        // Same key and same time, so the record keeps its place: one dataChanged and no further
        // insertion.
        later.isAccepted = true;
        put(later);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(inserted.size(), 1);
        AlertBoxHive first = stored(QStringLiteral("7_key_invite_1"));
        // The invitation now dates from 4 March, ahead of the request of 2 March, so its row has
        // to move. The model reports that as a removal and an insertion, which is the one removal
        // counted at the end.
        first.createdAt = DateTime::parse(QStringLiteral("2026-03-04T08:00:00"));
        put(first); // moves to the top
        QCOMPARE(ids(c), (QStringList{first.id, later.id}));
        // A record of another user is written to the store but must leave the two rows as they
        // are.
        put(alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), 3, QString(), invite(3), kOther));
        QCOMPARE(m.rowCount(), 2);
        const int changesBefore = int(changed.size());
        c.markAllAsRead();
        // Both rows change, yet one dataChanged is expected: marking read is announced for the
        // whole range and not row by row.
        QCOMPARE(changed.size(), changesBefore + 1);
        const QList<AlertBoxHive> after = c.alerts();
        QVERIFY(std::all_of(after.cbegin(), after.cend(), [](const auto &r) { return r.isRead; }));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 1);                           // the move
        QVERIFY(stored(alertKey(kOther, "invite", 3)).isRead); // every user's records are read
    }

    // Declining an invitation sends nothing: it is read, and its payload says it was declined.
    void decliningAnInvitationSendsNothing() {
        AlertController &c = start({alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), 1,
                                          QStringLiteral("2026-03-01T08:00:00"), invite(1))});
        c.pressDecline(QStringLiteral("7_key_invite_1"));
        // Read straight after the press without waiting, so declining has to be written to the
        // store synchronously.
        const AlertBoxHive r = stored(QStringLiteral("7_key_invite_1"));
        QVERIFY(r.isRead);
        // The answer is added to the payload; the inviter's name checked next shows that the rest
        // of it is kept.
        QCOMPARE(r.data->value(QStringLiteral("isSubscribed")), QJsonValue(false));
        QCOMPARE(r.data->value(QStringLiteral("inviterNameTH")).toString(), QStringLiteral("สมชาย"));
        // isAccepted is an optional, so this means no value was stored. It holds the answer to a
        // join request and has no part in an invitation.
        QVERIFY(!r.isAccepted);
        // That nothing is sent cannot be polled for, so a stray request is given time to arrive
        // before the list is checked.
        QTest::qWait(200);
        QVERIFY(m_backend.requests.isEmpty());
        QCOMPARE(c.alertList().rows().first().details().isSubscribed, std::optional<bool>(false));
    }

    // Accepting an invitation follows the channel once the backend took it; otherwise the record
    // stays as it was.
    void acceptingAnInvitation_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("channels");
        QTest::addColumn<bool>("followed");
        QTest::newRow("followed") << 201 << true << true;
        QTest::newRow("backend refuses") << 500 << true << false;
        // With the inbox bound alone there is no directory to send the subscription through: no
        // request goes out and the task ends with false, although the backend would have answered
        // 201.
        QTest::newRow("no directory") << 201 << false << false;
    }
    void acceptingAnInvitation() {
        QFETCH(int, status);
        QFETCH(bool, channels);
        QFETCH(bool, followed);
        m_subscribeStatus = status;
        const AlertBoxHive before = alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), 1,
                                          QStringLiteral("2026-03-01T08:00:00"), invite(1));
        AlertController &c = start({before}, channels);
        // The holder keeps an optional result that stays empty while the task runs, hence
        // has_value() first and then **result for the answer.
        const auto result = startTask(this, c.onPressedNewSubscribeFromAlert(before.id));
        // A refusal raises a dialog. It is closed before the wait for the result, so that the wait
        // does not depend on a dialog staying open.
        if (status >= 400)
            closeErrorDialog();
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, followed);
        const QStringList topics =
            Preferences::global()->getStringList(QLatin1String(Preferences::kTopics)).value_or(QStringList());
        // The topic must be in the stored list exactly when the acceptance succeeded; a topic left
        // there after a refusal would mean following a channel the backend did not grant.
        QCOMPARE(topics.contains(QStringLiteral("topic/g1")), followed);
        QCOMPARE(requests("POST"), channels ? 1 : 0);
        if (channels)
            QCOMPARE(QJsonDocument::fromJson(m_backend.seen(m_subscribes).last().body).object(),
                     (QJsonObject{{QStringLiteral("googleUserId"), kMe},
                                  {QStringLiteral("channelId"), 1},
                                  {QStringLiteral("isWaitApprove"), false}}));
        const AlertBoxHive after = stored(before.id);
        if (followed) { // the invitation's own JSON form, now followed
            // Built by reading and writing the payload through the model, because the store then
            // holds the model's form of the invitation and not the raw object with one key added.
            AlertInviteJoinChannel expected = AlertInviteJoinChannel::fromJson(*before.data);
            expected.isSubscribed = true;
            QCOMPARE(after.data, std::optional<QJsonObject>(expected.toJson().toObject()));
        } else {
            QCOMPARE(after.data, before.data);
        }
        QCOMPARE(stored(before.id).isRead, false); // accepting alone leaves the read state
    }

    // An invitation stored again while the acceptance waits keeps its new content; the acceptance
    // adds only its own change.
    void acceptanceKeepsWhatArrivedMeanwhile() {
        const AlertBoxHive first = alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), 1,
                                         QStringLiteral("2026-03-01T08:00:00"), invite(1));
        AlertController &c = start({first});
        // Keeps the POST waiting at the backend, which opens the gap in which the same invitation
        // is stored again.
        m_backend.hold(m_subscribes);
        const auto result = startTask(this, c.onPressedNewSubscribeFromAlert(first.id));
        QTRY_COMPARE(m_backend.waiting(m_subscribes), 1);
        AlertBoxHive again = first;
        // Same key with a new inviter and a new date. If the acceptance wrote back the copy it
        // started with, both would be lost; it has to apply isSubscribed to the record as stored
        // when the answer comes.
        again.data = invite(1, false, QStringLiteral("คนใหม่"));
        again.createdAt = DateTime::parse(QStringLiteral("2026-03-09T08:00:00"));
        put(again);
        m_backend.releaseAll();
        QTRY_VERIFY(result->has_value());
        QVERIFY(**result);
        const AlertBoxHive now = stored(first.id);
        QCOMPARE(now.data->value(QStringLiteral("inviterNameTH")).toString(), QStringLiteral("คนใหม่"));
        QCOMPARE(now.data->value(QStringLiteral("isSubscribed")), QJsonValue(true));
        QCOMPARE(now.createdAt, again.createdAt);
        QCOMPARE(c.alertList().rows().first().details().isSubscribed, std::optional<bool>(true));
    }

    // A join request's answer is stored before the backend is told; when the backend refuses it, the
    // request is open again (and says so), and can be answered once more.
    void answeringAJoinRequest_data() {
        QTest::addColumn<bool>("approve");
        QTest::addColumn<int>("status");
        QTest::newRow("approve") << true << 201;
        QTest::newRow("approve, backend fails") << true << 500;
        QTest::newRow("decline") << false << 200;
        QTest::newRow("decline, backend fails") << false << 500;
    }
    void answeringAJoinRequest() {
        QFETCH(bool, approve);
        QFETCH(int, status);
        // Each data row uses one of the two routes, so both get the same status and the test need
        // not tell them apart.
        m_subscribeStatus = m_deleteStatus = status;
        // Channel 202 is the one in the path of m_decline.
        const AlertBoxHive request = alert("request_join", QStringLiteral("REQUEST_JOIN_CHANNEL"), 202,
                                           QStringLiteral("2026-03-02T08:00:00"), joinRequest(202));
        AlertController &c = start({request});
        const QString path = approve ? m_subscribes : m_decline;
        m_backend.hold(path);
        approve ? c.pressApproveJoin(request.id) : c.pressDeclineApproveJoin(request.id);
        QTRY_COMPARE(m_backend.waiting(path), 1);
        // Decided on screen and in the store before the answer.
        QCOMPARE(stored(request.id).isAccepted, std::optional<bool>(approve));
        QVERIFY(stored(request.id).isRead);
        QCOMPARE(c.alertList().rows().first().record.isAccepted, std::optional<bool>(approve));
        // Pressed again (either button) while it runs: nothing more is sent.
        c.pressApproveJoin(request.id);
        c.pressDeclineApproveJoin(request.id);
        QTest::qWait(100);
        QCOMPARE(m_backend.waiting(path), 1);
        m_backend.releaseAll();
        if (status >= 400)
            closeErrorDialog();
        const TestBackend::Seen sent = m_backend.seen(path).first();
        if (approve) {
            QCOMPARE(sent.method, QByteArray("POST"));
            // The subscription is made for the requester, 31, and not for the signed-in user, 7.
            // isWaitApprove is false because this request is itself the approval.
            QCOMPARE(QJsonDocument::fromJson(sent.body).object(),
                     (QJsonObject{{QStringLiteral("googleUserId"), kRequester},
                                  {QStringLiteral("channelId"), 202},
                                  {QStringLiteral("isWaitApprove"), false}}));
        } else {
            QCOMPARE(sent.method, QByteArray("DELETE"));
            // The same DELETE route also serves a person leaving a channel; this flag is what
            // marks the call as the rejection of a request.
            QCOMPARE(sent.query, QStringLiteral("isDeclineApproveJoinChannel=true"));
        }
        // The stored record is compared after the busy mark is gone, since the answer may still be
        // on its way into the store before that.
        QTRY_VERIFY(!c.alertList().isBusy(request.id));
        if (status >= 400) {
            // Refused: the request is open again and can be answered once more.
            QCOMPARE(stored(request.id).isAccepted, std::optional<bool>());
            QTRY_VERIFY(!snackbarTexts().filter(QStringLiteral("ส่งคำตอบไม่สำเร็จ: ")).isEmpty());
            m_subscribeStatus = 201;
            m_deleteStatus = 200;
            approve ? c.pressApproveJoin(request.id) : c.pressDeclineApproveJoin(request.id);
            // Two requests in total: the refused one and the repeated one, which the restored
            // statuses now let through.
            QTRY_COMPARE(int(m_backend.requests.size()), 2);
            QTRY_VERIFY(!c.alertList().isBusy(request.id));
        }
        QCOMPARE(stored(request.id).isAccepted, std::optional<bool>(approve));
        // Decided: its buttons do nothing any more.
        const int sentSoFar = int(m_backend.requests.size());
        c.pressApproveJoin(request.id);
        c.pressDeclineApproveJoin(request.id);
        QTest::qWait(100);
        QCOMPARE(int(m_backend.requests.size()), sentSoFar);
    }

    // A second press on join while it runs sends one request.
    void joiningTwiceSendsOnce() {
        const AlertBoxHive first = alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), 1,
                                         QStringLiteral("2026-03-01T08:00:00"), invite(1));
        AlertController &c = start({first});
        m_backend.hold(m_subscribes);
        c.pressJoin(first.id);
        QTRY_COMPARE(m_backend.waiting(m_subscribes), 1);
        QVERIFY(c.alertList().isBusy(first.id));
        c.pressJoin(first.id);
        // Declining is blocked as well while the join runs. Otherwise it would store isSubscribed
        // as false, and the join's later answer would contradict what the user saw.
        c.pressDecline(first.id);
        QTest::qWait(100);
        QCOMPARE(requests("POST"), 1);
        m_backend.releaseAll();
        QTRY_VERIFY(!c.alertList().isBusy(first.id));
        QCOMPARE(stored(first.id).data->value(QStringLiteral("isSubscribed")), QJsonValue(true));
        // The success snackbar names the channel.
        bool told = false;
        // Searches through the shown overlays instead of looking at the first, because others may
        // be up at the same time.
        for (const QVariantMap &e : OverlayService::global().entries())
            told = told || e.value(QStringLiteral("properties")).toMap().value(QStringLiteral("title")) ==
                               QStringLiteral("ตอบรับคำเชิญสำเร็จ");
        QVERIFY(told);
        c.pressJoin(first.id); // joined: nothing
        QTest::qWait(100);
        QCOMPARE(requests("POST"), 1);
    }

    // Records whose payload cannot serve: logged, no row, and their buttons do nothing.
    void unusablePayloads_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("data");
        // Says whether the record still shows a row. A request without a userId can be worded and
        // shown but cannot be answered, so it has a row and buttons that do nothing.
        QTest::addColumn<bool>("row");
        QTest::newRow("invitation, id of the wrong type")
            << QStringLiteral("INVITE_JOIN_CHANNEL")
            << QJsonObject{{QStringLiteral("channelId"), QStringLiteral("x")}} << false;
        QTest::newRow("request, names no requester")
            << QStringLiteral("REQUEST_JOIN_CHANNEL")
            << QJsonObject{{QStringLiteral("channelId"), 202},
                           {QStringLiteral("channelName"), QStringLiteral("ก")}}
            << true;
        QTest::newRow("request, list for a name")
            << QStringLiteral("REQUEST_JOIN_CHANNEL")
            << QJsonObject{{QStringLiteral("channelName"), QJsonArray{1}}} << false;
        QTest::newRow("unknown type") << QStringLiteral("SOMETHING_ELSE") << invite(1) << false;
    }
    void unusablePayloads() {
        QFETCH(QString, type);
        QFETCH(QJsonObject, data);
        QFETCH(bool, row);
        // Has to exist before start(), because the payloads are checked, and the bad ones logged,
        // while the inbox reads its records.
        LogCapture log;
        const AlertBoxHive bad = alert("x", type, 1, QStringLiteral("2026-03-01T08:00:00"), data);
        const AlertBoxHive good = alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), 2,
                                        QStringLiteral("2026-03-02T08:00:00"), invite(2));
        AlertController &c = start({bad, good});
        QCOMPARE(c.alertCount(), 2); // the list holds it; the good one is unaffected
        QCOMPARE(c.alertList().row(bad.id)->kind.isEmpty(), !row);
        QCOMPARE(c.alertList().row(good.id)->kind, QStringLiteral("invite"));
        // The four actions are tried whatever the record's type, so each has to check the kind and
        // the payload itself and cannot rely on the view offering the right button.
        c.pressJoin(bad.id);
        c.pressDecline(bad.id);
        c.pressApproveJoin(bad.id);
        c.pressDeclineApproveJoin(bad.id);
        QTest::qWait(200);
        QVERIFY(m_backend.requests.isEmpty());
        QCOMPARE(stored(bad.id).data, bad.data);
        QCOMPARE(stored(bad.id).isAccepted, std::nullopt);
        // Three outcomes: a request that can be shown but not answered is logged when pressed, a
        // malformed payload is logged when it is checked, and for an unknown type no log entry is
        // expected.
        if (row)
            QVERIFY(log.count(QStringLiteral("names no requester or channel")) >= 1);
        else if (type != QLatin1String("SOMETHING_ELSE"))
            QVERIFY(log.count(QStringLiteral("wrong shape")) >= 1);
    }

    // A tap on a row shows the followed-channel page when its kind opens a channel, and only then.
    void tappingARow_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("opens");
        QTest::newRow("approval") << QStringLiteral("7_key_approve_join_3") << true;
        QTest::newRow("new notices") << QStringLiteral("7_key_new_feed_4") << true;
        QTest::newRow("joined invitation") << QStringLiteral("7_key_invite_1") << true;
        QTest::newRow("invitation not joined") << QStringLiteral("7_key_invite_2") << false;
        QTest::newRow("rejection") << QStringLiteral("7_key_reject_join_5") << false;
    }
    void tappingARow() {
        QFETCH(QString, key);
        QFETCH(bool, opens);
        // isSubscribed is what sets invitation 1 apart from invitation 2: the joined one opens its
        // channel, the other stays where it is.
        QJsonObject joined = invite(1);
        joined.insert(QStringLiteral("isSubscribed"), true);
        AlertController &c = start({
            alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), 1, QStringLiteral("2026-03-01T08:00:00"),
                  joined),
            alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), 2, QStringLiteral("2026-03-01T08:00:00"),
                  invite(2)),
            alert("approve_join", QStringLiteral("APPROVE_JOIN_CHANNEL"), 3, QString(), joinRequest(3)),
            alert("new_feed", QStringLiteral("NEW_FEED"), 4, QStringLiteral("2026-03-03T08:00:00"),
                  notice(4)),
            alert("reject_join", QStringLiteral("REJECT_JOIN_CHANNEL"), 5, QString(), joinRequest(5)),
        });
        HomeController &home = *Registry::global().find<HomeController>();
        // Starts from the alert page, so that finding the home page selected after the tap can
        // only come from the tap.
        home.navigationBottomTapped(HomeController::AlertPage);
        c.tapAlert(key);
        QCOMPARE(home.navBottomSelectedIndex() == HomeController::HomePage, opens);
        // The records start unread. A tap that opens nothing must leave them so, which the
        // comparison with false checks.
        QCOMPARE(boxAlerts()->unreadCount() == 0, opens); // opening marks the inbox read
    }

    // The rows on screen: the seven kinds with their exact sentences, dates ("-" without one) and
    // unread dots; a hostile name shown as its letters with nothing loaded; the empty state for the
    // join-request chip without requests.
    void rowsOnScreen() {
        AlertBoxHive hostile = alert("admin_remove_channel", QStringLiteral("ADMIN_REMOVE_CHANNEL"), 6,
                                     QStringLiteral("2026-02-01T08:00:00"), removal(6));
        // An image tag pointing at m_outside, used both as the channel's and as the admin's name.
        // It must be shown character by character, and its address must not be fetched.
        const QString evil =
            QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\"><b>ห้อง</b>").arg(m_outside.port());
        hostile.data->insert(QStringLiteral("channelName"), evil);
        hostile.data->insert(QStringLiteral("adminNameTh"), evil); // a person's name too
        AlertBoxHive read = alert("approve_join", QStringLiteral("APPROVE_JOIN_CHANNEL"), 3,
                                  QStringLiteral("2026-03-03T09:05:00"), joinRequest(3));
        // The one read record of the seven, so the loop below also sees a row without a dot.
        read.isRead = true;
        AlertController &c = start(
            {alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), 1, QStringLiteral("2026-03-07T08:00:00"),
                   invite(1)),
             alert("request_join", QStringLiteral("REQUEST_JOIN_CHANNEL"), 2, QString(), joinRequest(2)),
             read,
             alert("reject_join", QStringLiteral("REJECT_JOIN_CHANNEL"), 4,
                   QStringLiteral("2026-03-06T08:00:00"), joinRequest(4)),
             alert("admin_remove_channel_member", QStringLiteral("ADMIN_REMOVE_CHANNEL_MEMBER"), 5,
                   QStringLiteral("2026-03-05T08:00:00"), removal(5)),
             hostile,
             alert("new_feed", QStringLiteral("NEW_FEED"), 7, QStringLiteral("2026-03-04T08:00:00"),
                   notice(7))});
        QQmlEngine engine;
        std::unique_ptr<QObject> root;
        showInbox(engine, root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        // A failed check inside showInbox() returns to this function with root still null; the
        // cast then gives null and the test stops here.
        QVERIFY(window);

        const QList<std::pair<QString, QString>> rows{
            {QStringLiteral("7_key_invite_1"), QStringLiteral("คุณได้รับคำเชิญเข้ากลุ่ม กลุ่ม 1 จาก คุณสมชาย")},
            {QStringLiteral("7_key_request_join_2"), QStringLiteral("คุณสมหญิง ขอเข้าร่วมกลุ่ม กลุ่ม 2")},
            {QStringLiteral("7_key_approve_join_3"), QStringLiteral("คุณได้รับการอนุมัติคำขอเข้าร่วมกลุ่ม กลุ่ม 3")},
            {QStringLiteral("7_key_reject_join_4"), QStringLiteral("คุณได้รับการปฏิเสธคำขอเข้าร่วมกลุ่ม กลุ่ม 4")},
            {QStringLiteral("7_key_admin_remove_channel_member_5"),
             QStringLiteral("คุณถูกลบออกจากกลุ่ม กลุ่ม 5 โดยคุณผู้ดูแล")},
            {QStringLiteral("7_key_admin_remove_channel_6"),
             QStringLiteral("ปิดการใช้งานกลุ่ม %1 โดยคุณ%1").arg(evil)},
            {QStringLiteral("7_key_new_feed_7"), QStringLiteral("โพสต์ใหม่ยังไม่ได้อ่าน 2 รายการ จากลุ่ม กลุ่ม 7")},
        };
        for (const auto &[id, sentence] : rows) {
            // The sentence is checked twice, first as the model words it and then as the view
            // displays it.
            QCOMPARE(c.alertList().row(id)->details().text, sentence);
            QQuickItem *row = nullptr;
            // Assigns inside the polled condition, since the row may be built some event loop
            // passes later; the extra parentheses mark the assignment as intended.
            QTRY_VERIFY((row = findVisibleItem(window, QStringLiteral("alert:") + id)));
            QQuickItem *text = nullptr;
            QTRY_VERIFY((text = findVisibleItem(row, QStringLiteral("alertText"))));
            // Laid out as the sentence's letters (styled text only bolds the channel name).
            QTextDocument shown;
            // The item's text carries markup and escaped characters. Reading it as HTML and taking
            // the plain text gives back what the user sees, so the image tag in the name must come
            // out as letters.
            shown.setHtml(text->property("text").toString());
            QCOMPARE(shown.toPlainText(), sentence);
            const bool unread = !stored(id).isRead;
            QCOMPARE(findVisibleItem(row, QStringLiteral("unreadDot")) != nullptr, unread);
        }
        QCOMPARE(findVisibleItem(findVisibleItem(window, QStringLiteral("alert:7_key_request_join_2")),
                                 QStringLiteral("alertDate"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("-"));
        // 3 March 2026 at 09:05 is written in the Buddhist era, 2026 + 543 = 2569, with a full
        // stop in the time and no leading zero in the hour.
        QCOMPARE(findVisibleItem(findVisibleItem(window, QStringLiteral("alert:7_key_approve_join_3")),
                                 QStringLiteral("alertDate"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("3 มี.ค. 2569 • 9.05 น."));
        QTest::qWait(300);
        QVERIFY(m_outside.requests.isEmpty());

        // A request answered, then asked again: the row offers both buttons again.
        QQuickItem *request = findVisibleItem(window, QStringLiteral("alert:7_key_request_join_2"));
        QTRY_VERIFY(findVisibleItem(request, QStringLiteral("alertApprove")));
        AlertBoxHive approved = stored(QStringLiteral("7_key_request_join_2"));
        approved.isAccepted = true;
        put(approved);
        // The row is looked up again at every poll. Storing a record may rebuild or move its row,
        // so an item pointer taken earlier may no longer be valid.
        QTRY_COMPARE(findVisibleItem(findVisibleItem(window, QStringLiteral("alert:7_key_request_join_2")),
                                     QStringLiteral("alertApprove"))
                         ->property("label")
                         .toString(),
                     QStringLiteral("อนุมัติแล้ว"));
        // The same key with no isAccepted and a new date: it replaces the approved record, so the
        // request is open again and its row moves to the top.
        AlertBoxHive askedAgain = alert("request_join", QStringLiteral("REQUEST_JOIN_CHANNEL"), 2,
                                        QStringLiteral("2026-03-09T08:00:00"), joinRequest(2));
        put(askedAgain);
        QTRY_COMPARE(findVisibleItem(findVisibleItem(window, QStringLiteral("alert:7_key_request_join_2")),
                                     QStringLiteral("alertApprove"))
                         ->property("label")
                         .toString(),
                     QStringLiteral("อนุมัติ"));

        // Only join requests, then none.
        clickItem(window, findVisibleItem(window, QStringLiteral("chip:คำขอเข้ากลุ่ม")));
        QTRY_COMPARE(c.alertCount(), 1);
        QVERIFY(!findVisibleItem(window, QStringLiteral("alertEmpty")));
        AlertBoxHive answered = stored(QStringLiteral("7_key_request_join_2"));
        // The record keeps its key, but its type no longer matches the chosen chip, so it leaves
        // the filtered list and the list becomes empty.
        answered.alertType = QStringLiteral("APPROVE_JOIN_CHANNEL"); // not a request any more
        put(answered);
        QTRY_VERIFY(findVisibleItem(window, QStringLiteral("alertEmpty")));
        // Tapping the chosen chip again shows everything.
        clickItem(window, findVisibleItem(window, QStringLiteral("chip:คำขอเข้ากลุ่ม")));
        // Seven again, because the changed record still exists and now counts as an approval.
        QTRY_COMPARE(c.alertCount(), 7);
        QCOMPARE(c.choiceChips(), QStringLiteral("ทั้งหมด"));
    }

    // A large inbox builds only the rows in its view and asks for their pictures once per address; a
    // run of rows that show nothing (new posts all read) builds nothing.
    void aLargeInboxBuildsOnlyTheRowsInView() {
        QList<AlertBoxHive> records;
        const QDateTime newest = QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
        int minute = 0;
        // Each call goes one minute further back, so the order in which records are made is the
        // order of the list, newest first. The conditional below evaluates one branch, hence one
        // call per record.
        const auto at = [&] { return newest.addSecs(-60 * minute++).toString(Qt::ISODate); };
        for (int i = 0; i < 400; ++i) {
            AlertBoxHive read =
                alert("new_feed", QStringLiteral("NEW_FEED"), 10000 + i, at(), notice(10000 + i));
            // Without unread posts these 400 newest records show no row, so the list begins with a
            // long run of nothing that the view must pass over without building items.
            read.unreadCount = 0;
            records << read;
        }
        for (int i = 0; i < 2000; ++i) {
            // The key uses i and stays unique, while the payload repeats: ten channels for the
            // invitations, ten for the requests and five requester names. Many rows therefore ask
            // for the same picture.
            AlertBoxHive r =
                i % 2 ? alert("invite", QStringLiteral("INVITE_JOIN_CHANNEL"), i, at(), invite(i % 20))
                      : alert("request_join", QStringLiteral("REQUEST_JOIN_CHANNEL"), i, at(),
                              joinRequest(i % 20));
            if (!(i % 2))
                r.data->insert(QStringLiteral("requesterNameEn"), QStringLiteral("Person %1").arg(i % 5));
            records << r;
        }
        AlertController &c = start(records, false);
        QCOMPARE(c.alertCount(), 2400);
        // Points the avatar service at the fixture before the view exists, so that picture
        // requests are recorded by m_backend instead of leaving the machine.
        AppConfig config = AppConfig::global();
        config.avatarBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_backend.port()));
        AppConfig::setGlobal(config);
        QQmlEngine engine;
        std::unique_ptr<QObject> root;
        showInbox(engine, root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        // Index 0 is even and thus a request, the newest record that shows a row, just below the
        // 400 posts without one.
        const QString first = alertKey(kMe, "request_join", 0);
        QTRY_VERIFY(findVisibleItem(window, QStringLiteral("alert:") + first));
        // Counts the row items in the whole item tree, visible or not, so rows built outside the
        // view are caught too. It does not descend into a row once found.
        const auto built = [window] {
            int n = 0;
            const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                for (QQuickItem *child : item->childItems()) {
                    if (child->objectName().startsWith(QLatin1String("alert:")))
                        ++n;
                    else
                        walk(child);
                }
            };
            walk(window->contentItem());
            return n;
        };
        for (const char *style : {"initials", "bottts-neutral"})
            m_backend.on(
                QStringLiteral("/9.x/%1/svg").arg(QLatin1String(style)), [](const QHttpServerRequest &) {
                    return TestBackend::Reply{200,
                                              "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                                              "<circle cx='4' cy='4' r='4' fill='teal'/></svg>",
                                              "image/svg+xml"};
                });
        // The query is part of the address, so two seeds of one style count as two pictures and
        // the same seed asked for twice shows up as a duplicate.
        const auto pictures = [this] {
            QStringList asked;
            for (const auto &r : m_backend.requests)
                if (r.path.startsWith(QLatin1String("/9.x/")))
                    asked << r.path + QLatin1Char('?') + r.query;
            return asked;
        };
        QTest::qWait(500); // the pictures of the rows in view are asked for
        const int rowsInView = built();
        // The limit is loose on purpose about how many rows fit in the window, yet far below the
        // 2000 rows that have something to show.
        QVERIFY2(rowsInView > 0 && rowsInView <= 40, qPrintable(QString::number(rowsInView)));
        QStringList asked = pictures();
        QVERIFY(!asked.isEmpty());
        // A set drops repeated addresses, so equal sizes mean that none was asked for twice.
        QCOMPARE(QSet<QString>(asked.cbegin(), asked.cend()).size(), asked.size()); // once per address
        QVERIFY(asked.size() <= rowsInView);

        // The oldest row at the end of the list; still only the rows in view.
        QQuickItem *list = findVisibleItem(window, QStringLiteral("alertList"));
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        // 1999 is odd, so the last and oldest record is an invitation.
        QTRY_VERIFY(findVisibleItem(window, QStringLiteral("alert:") + alertKey(kMe, "invite", 1999)));
        QVERIFY(built() <= 40);
        asked = pictures();
        QCOMPARE(QSet<QString>(asked.cbegin(), asked.cend()).size(), asked.size());

        // A read channel gets a new post: its row enters, in its place at the top.
        AlertBoxHive unread = stored(alertKey(kMe, "new_feed", 10000));
        // Record 10000 was the first one made and so the newest; with unread posts it gains a row
        // at the very top. The view is moved back to the beginning because it still stands at the
        // end.
        unread.unreadCount = 3;
        put(unread);
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QTRY_VERIFY(findVisibleItem(window, QStringLiteral("alert:") + unread.id));
        // The 2000 invitations and requests plus this one post; the other 399 posts stay without a
        // row.
        QCOMPARE(c.alertList().shownCount(), 2001);
    }

    // Two people asking to join one channel are two rows, each with its own buttons; an inbox of new
    // posts that are all read shows its empty state, not a blank page.
    void requestsOfTwoPeopleAndAnInboxOfReadPosts() {
        AlertBoxHive first = alert("request_join", QStringLiteral("REQUEST_JOIN_CHANNEL"), 2,
                                   QStringLiteral("2026-03-02T08:00:00"), joinRequest(2));
        // Requests carry the requester in the key, giving "7_key_request_join_2_31" and
        // "7_key_request_join_2_32". With the plain key the second would replace the first.
        first.id += QStringLiteral("_31");
        AlertBoxHive second = first;
        second.id = alertKey(kMe, "request_join", 2) + QStringLiteral("_32");
        second.data->insert(QStringLiteral("userId"), 32);
        second.data->insert(QStringLiteral("requesterNameTh"), QStringLiteral("สมปอง"));
        AlertBoxHive read = alert("new_feed", QStringLiteral("NEW_FEED"), 7,
                                  QStringLiteral("2026-03-04T08:00:00"), notice(7));
        read.unreadCount = 0;
        AlertController &c = start({first, second, read});
        QQmlEngine engine;
        std::unique_ptr<QObject> root;
        showInbox(engine, root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        for (const AlertBoxHive &r : {first, second}) {
            QQuickItem *row = nullptr;
            QTRY_VERIFY((row = findVisibleItem(window, QStringLiteral("alert:") + r.id)));
            QTRY_VERIFY(findVisibleItem(row, QStringLiteral("alertApprove")));
        }
        QCOMPARE(c.alertList().row(second.id)->details().text, QStringLiteral("คุณสมปอง ขอเข้าร่วมกลุ่ม กลุ่ม 2"));
        QVERIFY(!findVisibleItem(window, QStringLiteral("alertEmpty")));
        // The list holds three records, but the read post shows nothing, so two rows are counted.
        QCOMPARE(c.alertList().shownCount(), 2);
        // A notice's title never goes out to the avatar service: the channel's name does, once known.
        AlertBoxHive unread = read;
        unread.unreadCount = 2;
        // Goes to the list model directly and leaves the store alone. The second argument says
        // whether the record belongs in the list: true inserts or changes it, false takes it out,
        // as the end of this test does.
        c.alertList().apply(unread, true);
        QCOMPARE(c.alertList().shownCount(), 3);
        // Channel 7 is not in a followed list yet, so the seed stays empty although the notice has
        // a title.
        QCOMPARE(c.alertList().avatarSeed(*c.alertList().row(read.id)), QString());
        auto followed = std::make_shared<Subscribe>();
        followed->channelId = 7;
        followed->channelName = QStringLiteral("ICU สายธารา");
        NotifierControllerTestAccess::publicList(*Registry::global().find<NotifierController>())
            .setItemList({followed});
        // The post was not applied again in between, so the name must be looked up when the seed
        // is asked for and not kept from when the row was made.
        QCOMPARE(c.alertList().avatarSeed(*c.alertList().row(read.id)), QStringLiteral("ICU สายธารา"));
        c.alertList().apply(read, true);
        QCOMPARE(c.alertList().shownCount(), 2);

        // Both requests answered elsewhere and gone: only the read posts stay, which show nothing.
        c.alertList().apply(first, false);
        c.alertList().apply(second, false);
        // One record is left but no row. The empty state therefore has to follow shownCount(),
        // since alertCount() is still 1.
        QCOMPARE(c.alertCount(), 1);
        QCOMPARE(c.alertList().shownCount(), 0);
        QTRY_VERIFY(findVisibleItem(window, QStringLiteral("alertEmpty")));
    }
};

QTEST_MAIN(TestAlerts)
#include "tst_alerts.moc"
