// Channel creation against a small HTTP fixture: topic derivation, the form check, the exact
// creation body, what follows a creation (and a refused one), and the invite mode's queries.

#include "../../common/overlay_helpers.h"
#include "../../common/signed_in_fixture.h"
#include "../../common/test_backend.h"
#include "../../common/test_support.h"

#include "core/cipher.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "modules/channel/bindings/channel_binding.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/create_channel/controllers/create_channel_controller.h"
#include "modules/create_channel/providers/create_channel_provider.h"
#include "modules/notifier/bindings/notifier_binding.h"
#include "modules/sign_in/bindings/sign_in_binding.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/alert_store/alert_box.h"
#include "services/http/base_service_api.h"
#include "services/http/endpoint.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_foreground.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {
// The signed-in user's id. The expected bodies and queries further down write it as a literal 7
// (creater, googleUserId, InviterID), so a change here must be made in those strings too.
constexpr qint64 kMe = 7;
}

// Runs the create-channel controller against an HTTP backend whose handlers read the member fields
// when a request arrives, so a test steers an answer by setting a status or the directory before,
// or even during, the controller's work. init() resets those fields, signs a user in and registers
// a new provider and controller ahead of each test and data row. The tests then fill the form,
// press the sheet's buttons through coroutines, and compare the recorded requests, the
// controller's state and the overlays shown. Timing matters: a held path keeps a creation
// unanswered while a test looks at the state in between.
class TestCreateChannel : public QObject {
    Q_OBJECT

    TestBackend m_backend;
    QTemporaryDir m_dir;
    // Counted up by init(), so the runs get subdirectories "1", "2", "3" and so on, and
    // preferences stored by one run are not mixed with those of the next.
    int m_run = 0;
    // 201 is the status the controller takes for a creation. 409 also changes the body sent, while
    // other values keep the full channel body.
    int m_createStatus = 201;
    int m_hospitalStatus = 200;
    int m_directoryStatus = 200;
    QJsonArray m_directory; // what the channel directory lists
    const QString m_channels = QStringLiteral("/api/v1/channels");

    // Looked up afresh at each use because init() and failedFacilities() replace the controller; a
    // reference kept across such a replacement would dangle.
    CreateChannelController &create() { return *Registry::global().find<CreateChannelController>(); }
    // Leaves the facilities unchosen. That is complete for a public channel, but an internal one
    // still needs a setHospcode() call to pass the form check.
    void fillForm(bool isPublic) {
        create().setNameText(QStringLiteral("Ward 5 News"));
        create().setDescText(QStringLiteral("ข่าวหอผู้ป่วย"));
        create().chooseType(isPublic);
    }

private Q_SLOTS:
    void initTestCase() {
        // The order of these three entries is what the index arguments of setHospcode(),
        // toggleHospcode() and filterRowShown() refer to: 0 is 90101, 1 is 90102, 2 is 90103.
        m_backend.on(QStringLiteral("/api/v1/hospcodes"), [this](const QHttpServerRequest &) {
            return TestBackend::json(
                R"({"data":[{"hospcode":"90101","name":"รพ.หนึ่ง"},)"
                R"({"hospcode":"90102","name":"รพ.สอง"},{"hospcode":"90103","name":"รพ.สาม"}]})",
                m_hospitalStatus);
        });
        // Answers with the same single user whatever the query asks, so the tests prove filtering
        // by the query sent, not by the rows received.
        m_backend.on(QStringLiteral("/api/v1/user-hospcodes-to-invite"), [](const QHttpServerRequest &) {
            return TestBackend::json(
                R"({"data":[{"googleUserId":11,"displayNameTh":"ก","displayNameEn":"A"}]})");
        });
        m_backend.on(m_channels, [this](const QHttpServerRequest &) {
            if (m_createStatus == 409)
                return TestBackend::json(R"({"message":"duplicate channel name"})", 409);
            // A status of 200 gets this same complete body, so the "200 is no creation" row
            // differs from a success by its status alone. Id 77 comes back in the expected follow
            // request.
            return TestBackend::json(
                R"({"data":{"channelId":77,"channelName":"Ward 5 News","channelTopic":"topic/ward-5-news","channelTypeId":2}})",
                m_createStatus);
        });
        // The list is serialised anew for each request, so a channel appended while the controller
        // is still looking shows up in its next look.
        m_backend.on(QStringLiteral("/api/v1/subscribed-unsubscribed-channels"),
                     [this](const QHttpServerRequest &) {
                         return TestBackend::json(
                             QJsonDocument(QJsonObject{{QStringLiteral("data"), m_directory},
                                                       {QStringLiteral("total"), m_directory.size()}})
                                 .toJson(QJsonDocument::Compact),
                             m_directoryStatus);
                     });
        m_backend.on(QStringLiteral("/api/v1/subscribes"),
                     [](const QHttpServerRequest &) { return TestBackend::json("{\"data\":{}}", 201); });
        // The trailing 5 is the channel given to setInviteMode() in userQueries().
        m_backend.on(QStringLiteral("/api/v1/channels-invite-new-user/5"), [](const QHttpServerRequest &) {
            return TestBackend::json(R"({"data":{"channelId":5}})");
        });
    }

    void init() {
        // A failed check returns from its test function at once and can leave a path held; letting
        // go here keeps that from stalling the next test.
        m_backend.releaseAll();
        m_createStatus = 201;
        m_hospitalStatus = 200;
        m_directoryStatus = 200;
        m_directory = {};
        const QString dir = m_dir.filePath(QString::number(++m_run));
        GoogleUser me;
        me.googleUserId = kMe;
        // These two codes are what the invitee query carries as hospcodes=90101,90102 as long as
        // no facility filter has been applied.
        me.hospitalCodes = {QStringLiteral("90101"), QStringLiteral("90102")};
        startSignedIn(m_backend.port(), dir, me);
        // Cleared after signing in, so that requests made by the sign-in do not count towards a
        // test's expectations.
        m_backend.requests.clear();
        NotifierBinding::dependencies();
        ChannelBinding::dependencies();
        Registry::global().put(new CreateChannelProvider());
        Registry::global().put(new CreateChannelController());
        // Registering the controller starts the facility load. Waiting for it means a test can
        // pick facilities by index straight away, and no load is left running when a test changes
        // a status.
        QTRY_VERIFY(create().hospitalList().has_value());
    }
    // Runs once, after the last test: successful creations add topics to the foreground socket,
    // and this shuts it down.
    void cleanupTestCase() { stompWebSocketDeactivateForeground(); }

    // The rows pin down the derivation: a run of white space becomes one hyphen, signs and emoji
    // are dropped, Latin letters are lowered and Thai is kept with its marks. A name is unusable
    // if nothing but hyphens is left after "topic/", or if the result is one of the fixed topics.
    void topics_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<bool>("usable");
        QTest::newRow("words") << "Ward 5 News"
                               << "topic/ward-5-news" << true;
        QTest::newRow("runs of white space and signs") << "ICU  Team!"
                                                       << "topic/icu-team" << true;
        QTest::newRow("Thai and Latin") << "ข่าว ICU"
                                        << "topic/ข่าว-icu" << true;
        // Tab and no-break space stand side by side and count as one run, giving one hyphen; the
        // ideographic space gives the second.
        QTest::newRow("tab, no-break and ideographic spaces")
            << QStringLiteral("a\t\u00A0b\u3000c") << "topic/a-b-c" << true;
        // The name is not trimmed: the outer spaces turn into hyphens, and the name stays usable
        // because letters remain between them.
        QTest::newRow("leading and trailing space") << " ward "
                                                    << "topic/-ward-" << true;
        QTest::newRow("mixed case") << "MiXeD"
                                    << "topic/mixed" << true;
        // The spaces on both sides of the emoji are separate runs, so dropping the emoji leaves
        // two hyphens next to each other, and they are not merged.
        QTest::newRow("emoji dropped") << QStringLiteral("ข่าว 🚑 ด่วน") << "topic/ข่าว--ด่วน" << true;
        QTest::newRow("signs only") << "!!!"
                                    << "topic/" << false;
        // Three runs of spaces, before, between and after the signs, leave three hyphens and
        // nothing else.
        QTest::newRow("space and signs only") << " !! ? "
                                              << "topic/---" << false;
        QTest::newRow("emoji only") << QStringLiteral("🚑🚑") << "topic/" << false;
        // The clash appears only once the topic is derived: the capitals and the space differ from
        // the fixed topic, the result does not.
        QTest::newRow("a fixed topic") << "Subscribe Count"
                                       << "topic/subscribe-count" << false;
        QTest::newRow("the other fixed topic") << "alert notification"
                                               << "topic/alert-notification" << false;
    }
    void topics() {
        QFETCH(QString, name);
        QFETCH(QString, topic);
        QFETCH(bool, usable);
        QCOMPARE(channelTopicOf(name), topic);
        QCOMPARE(CreateChannelController::isUsableChannelName(name), usable);
        // Typing the name must give the same verdict as the static check, without a press of the
        // button.
        create().setNameText(name);
        QCOMPARE(create().isValidChannelName(), usable);
    }

    // The form check marks what is missing and stays on step 1; an internal channel needs a facility.
    void formCheck() {
        // awaitTask() yields an empty optional if the coroutine does not finish. value_or(true)
        // turns that into a failure here, so a hanging press cannot pass for a form that stayed on
        // step 1.
        QVERIFY(!awaitTask(this,
                           [this]() -> QCoro::Task<bool> {
                               co_await create().onPressedNextButton();
                               co_return create().activeStep() == 2;
                           }())
                     .value_or(true));
        QVERIFY(!create().isValidChannelName());
        QVERIFY(!create().isValidChannelDesc());
        QVERIFY(!create().isValidChannelType());
        // With no type chosen, no facility is asked for yet, so its mark stays good although the
        // rest of the form is marked.
        QVERIFY(create().isValidSelectedHospcode());
        create().setNameText(QStringLiteral("ข่าว"));
        QVERIFY(create().isValidChannelName());
        QVERIFY(!create().isValidChannelDesc()); // only the name's border turns back
        create().setDescText(QStringLiteral("รายละเอียด"));
        // Choosing one type after the other shows that they exclude each other: the second choice
        // must clear the public box, not merely tick the internal one.
        create().chooseType(true);
        create().chooseType(false);
        QVERIFY(!create().checkboxPublicChannelValue());
        QVERIFY(create().checkboxInternalChannelValue());
        QVERIFY(!create().validForm());
        QVERIFY(!create().isValidSelectedHospcode());
        // One facility is enough to turn the refused internal form into a valid one.
        create().setHospcode(1, true);
        QVERIFY(create().validForm());
        QVERIFY(m_backend.seen(m_channels).isEmpty());
    }

    // The body's keys in their order, facilities in the order chosen, explicit nulls; the new channel
    // is followed before the lists reload, and the sheet is asked to close.
    void creationBody_data() {
        // The bodies are compared byte for byte, so reordering a key, adding a space or leaving
        // out a null breaks these rows.
        QTest::addColumn<bool>("isPublic");
        QTest::addColumn<bool>("invite");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("internal, two facilities, one invitee")
            << false << true
            << QByteArray(R"({"channelName":"Ward 5 News","channelTopic":"topic/ward-5-news",)"
                          R"("channelDesc":"ข่าวหอผู้ป่วย","channelTypeId":2,"hospcodes":["90103","90101"],)"
                          R"("receivers":[11],"creater":7,"isReqApprove":true})");
        // The test picks two facilities in this row as well; the null shows that a public channel
        // does not send choices left in the form.
        QTest::newRow("public: no facilities, nobody invited")
            << true << false
            << QByteArray(R"({"channelName":"Ward 5 News","channelTopic":"topic/ward-5-news",)"
                          R"("channelDesc":"ข่าวหอผู้ป่วย","channelTypeId":1,"hospcodes":null,)"
                          R"("receivers":null,"creater":7,"isReqApprove":true})");
    }
    void creationBody() {
        QFETCH(bool, isPublic);
        QFETCH(bool, invite);
        QFETCH(QByteArray, body);
        fillForm(isPublic);
        // Index 2 is picked before index 0, so an internal channel sends ["90103","90101"];
        // sorting by list position would give the reverse.
        create().setHospcode(2, true); // chosen first
        create().setHospcode(0, true);
        if (invite) {
            // Users 11 and 12 are picked and 12 is taken back, which leaves "receivers":[11].
            create().setUserSelected({{QStringLiteral("googleUserId"), 11}}, true);
            create().setUserSelected({{QStringLiteral("googleUserId"), 12}}, true);
            create().removeSelectedUser(12); // taken back from the chips
        }
        // Page indexes count from 0 and steps from 1, so page 1 is step 2, where the button
        // creates the channel instead of checking the form.
        create().onPageChanged(1);
        // A spy records just what is emitted after it is built, so it has to exist before the
        // press.
        QSignalSpy finished(&create(), &CreateChannelController::finished);
        awaitTask(this, [this]() -> QCoro::Task<bool> {
            co_await create().onPressedNextButton();
            co_return true;
        }());
        QCOMPARE(finished.count(), 1);
        const auto posted = m_backend.seen(m_channels);
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().body, body);
        // Followed (the topic stored) before the lists were asked to reload.
        const auto follow = m_backend.seen(QStringLiteral("/api/v1/subscribes"));
        QCOMPARE(follow.size(), 1);
        // 77 is the id from the creation's answer, 7 the signed-in user: the follow request is
        // built from the answer, not from the form.
        QCOMPARE(follow.first().body,
                 QByteArray(R"({"googleUserId":7,"channelId":77,"isWaitApprove":false})"));
        // Following has to reach both the stored preferences and the topics of the running socket,
        // checked one after the other.
        QVERIFY(Preferences::global()
                    ->getStringList(QStringLiteral("topics"))
                    ->contains(QStringLiteral("topic/ward-5-news")));
        QVERIFY(stompWebSocketTopics().contains(QStringLiteral("topic/ward-5-news")));
    }

    // A refused creation (a duplicate name's 409, or 200 instead of 201) keeps the sheet open with
    // everything entered; nothing is followed. A 409 says in Thai that the name is taken, not the
    // backend's raw error.
    void refusedCreation_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("duplicate name") << 409;
        QTest::newRow("200 is no creation") << 200;
    }
    void refusedCreation() {
        QFETCH(int, status);
        m_createStatus = status;
        fillForm(true);
        create().onPageChanged(1);
        QSignalSpy finished(&create(), &CreateChannelController::finished);
        // startTask() hands back a result that can be polled while the coroutine runs, so the test
        // goes on and waits for it to be filled in.
        const auto done = startTask(this, [this]() -> QCoro::Task<bool> {
            co_await create().onPressedNextButton();
            co_return true;
        }());
        QTRY_VERIFY(done->has_value());
        QVERIFY(!OverlayService::global().dialogOpen());
        // filter() matches any text containing the phrase, so the count of 1 also catches the
        // message being shown twice.
        if (status == 409)
            QCOMPARE(snackbarTexts().filter(QStringLiteral("มีกลุ่มชื่อนี้อยู่แล้ว: ")).size(), 1);
        QCOMPARE(finished.count(), 0);
        // Together these let the user correct the name and press again: the busy flag is down, the
        // step is unchanged and the text is still there.
        QVERIFY(!create().isCreating());
        QCOMPARE(create().activeStep(), 2);
        QCOMPARE(create().nameText(), QStringLiteral("Ward 5 News"));
        QVERIFY(m_backend.seen(QStringLiteral("/api/v1/subscribes")).isEmpty());
    }

    // A second press while the channel is being made sends nothing.
    void doublePressCreatesOnce() {
        fillForm(true);
        create().onPageChanged(1);
        // The first creation stays unanswered until releaseAll(). Waiting for one held request
        // below makes sure the second press falls while the first is under way.
        m_backend.hold(m_channels);
        const auto first = startTask(this, [this]() -> QCoro::Task<bool> {
            co_await create().onPressedNextButton();
            co_return true;
        }());
        QTRY_COMPARE(m_backend.waiting(m_channels), 1);
        QVERIFY(create().isCreating());
        // The second press must finish while the first is still held; if it waited for the
        // creation, awaitTask() would come back empty and this check would fail.
        QVERIFY(awaitTask(this, [this]() -> QCoro::Task<bool> {
            co_await create().onPressedNextButton();
            co_return true;
        }()));
        m_backend.releaseAll();
        QTRY_VERIFY(first->has_value());
        // Counted after the first press has ended, so a second creation that was merely queued
        // would show up here.
        QCOMPARE(m_backend.seen(m_channels).size(), 1);
    }

    // A creation whose answer does not come in time may have made the channel all the same: the
    // directory tells, before the user is offered to create it again. No error dialog either way.
    void anAnswerThatDoesNotComeInTime_data() {
        QTest::addColumn<QString>("directory"); // "made", "made later", "not there", "unreadable"
        QTest::addColumn<QString>("told");
        QTest::newRow("made all the same") << "made"
                                           << "สร้างกลุ่มแล้ว";
        QTest::newRow("made after the time-out") << "made later"
                                                 << "สร้างกลุ่มแล้ว";
        QTest::newRow("not there") << "not there"
                                   << "ยังไม่ทราบผลการสร้างกลุ่ม";
        QTest::newRow("directory unreadable") << "unreadable"
                                              << "ยังไม่ทราบผลการสร้างกลุ่ม";
    }
    void anAnswerThatDoesNotComeInTime() {
        QFETCH(QString, directory);
        QFETCH(QString, told);
        // Covers both "made" and "made later", the two rows in which the channel ends up in the
        // directory.
        const bool made = directory.startsWith(QLatin1String("made"));
        fillForm(true);
        create().onPageChanged(1);
        // Gives the controller 6000 ms to look for the channel. The "made later" row adds it about
        // 3000 ms after the client's time-out, well inside that span.
        create().setLookForMs(6000);
        // Another channel whose name holds the same words is not the one made.
        m_directory.append(
            QJsonObject{{QStringLiteral("channelId"), 12},
                        {QStringLiteral("channelName"), QStringLiteral("Ward 5 News 2")},
                        {QStringLiteral("channelTopic"), QStringLiteral("topic/ward-5-news-2")},
                        {QStringLiteral("channelTypeId"), 1}});
        // Name and topic are exactly those the form yields, unlike the "Ward 5 News 2" entry.
        // isSubscribed is false, so following it is still to be done.
        const QJsonObject madeChannel{{QStringLiteral("channelId"), 77},
                                      {QStringLiteral("channelName"), QStringLiteral("Ward 5 News")},
                                      {QStringLiteral("channelTopic"), QStringLiteral("topic/ward-5-news")},
                                      {QStringLiteral("channelTypeId"), 1},
                                      {QStringLiteral("isSubscribed"), false}};
        if (directory == QLatin1String("made"))
            m_directory.append(madeChannel);
        if (directory == QLatin1String("unreadable"))
            m_directoryStatus = 503;
        m_backend.hold(m_channels); // the backend makes it, but its answer never comes
        // Runs on every way out of the function, a failed check included, so the unanswered
        // creation is not carried into the next row.
        const auto givenUp = qScopeGuard([this] { m_backend.forget(m_channels); });
        QSignalSpy finished(&create(), &CreateChannelController::finished);
        const auto done = startTask(this, [this]() -> QCoro::Task<bool> {
            co_await create().onPressedNextButton();
            co_return true;
        }());
        // The directory is asked once the creation has timed out, so its error can appear no
        // sooner than that; the 8000 ms on top are slack.
        if (directory == QLatin1String("unreadable")) {
            QTRY_VERIFY_WITH_TIMEOUT(OverlayService::global().dialogOpen(),
                                     BaseServiceApi::kTimeoutMs + 8000);
            // Closed here, as the loop further down requires that no ApiErrorDialog is among the
            // open overlays.
            OverlayService::global().closeTopmost(); // the directory's own error
        }
        if (directory == QLatin1String("made later")) { // made once the client gave up waiting
            // By now the client has given up on the creation and found nothing in the directory,
            // yet the press must still be running and looking.
            QTest::qWait(BaseServiceApi::kTimeoutMs + 3000);
            QVERIFY(!done->has_value());
            QVERIFY(create().isCreating()); // no second press meanwhile
            m_directory.append(madeChannel);
        }
        // The extra 16000 ms leave room for the 6000 ms look and its requests after the time-out.
        QTRY_VERIFY_WITH_TIMEOUT(done->has_value(), BaseServiceApi::kTimeoutMs + 16000);
        QCOMPARE(snackbarTexts().filter(told + QStringLiteral(": ")).size(), 1);
        // The controller must not repeat the creation by itself; looking in the directory is all
        // it does after the time-out.
        QCOMPARE(m_backend.seen(m_channels).size(), 1);
        QCOMPARE(finished.count(), made ? 1 : 0);
        // The channel found is followed as a created one is; otherwise the form stays to try again.
        QCOMPARE(m_backend.seen(QStringLiteral("/api/v1/subscribes")).size(), made ? 1 : 0);
        QVERIFY(!create().isCreating());
        if (!made) {
            QCOMPARE(create().activeStep(), 2);
            QCOMPARE(create().nameText(), QStringLiteral("Ward 5 News"));
        }
        for (const QVariantMap &e : OverlayService::global().entries())
            QVERIFY2(e.value(QStringLiteral("name")) != QStringLiteral("ApiErrorDialog"), "an error dialog");
        // The same controller goes on from the first press, and that matters: in refusedCreation()
        // a 409 means the name is taken, but here it follows a creation whose outcome stayed
        // unknown.
        if (directory == QLatin1String("not there")) {
            // Made after all, later than the look: creating it again gets a 409, which for this
            // sheet's own unknown creation is that channel, followed as a created one is.
            m_backend.forget(m_channels);
            m_createStatus = 409;
            m_directory.append(madeChannel);
            closeAllOverlays();
            const auto again = startTask(this, [this]() -> QCoro::Task<bool> {
                co_await create().onPressedNextButton();
                co_return true;
            }());
            QTRY_VERIFY_WITH_TIMEOUT(again->has_value(), 10000);
            // The spy has watched both presses and stood at 0 after the first, so this one signal
            // belongs to the second.
            QCOMPARE(finished.count(), 1);
            QCOMPARE(m_backend.seen(QStringLiteral("/api/v1/subscribes")).size(), 1);
            QCOMPARE(snackbarTexts().filter(QStringLiteral("สร้างกลุ่มแล้ว: ")).size(), 1);
        }
        closeAllOverlays();
    }

    void userQueries_data() {
        QTest::addColumn<bool>("inviteMode");
        QTest::addColumn<QString>("query");
        // The raw query string is compared, so the order of the parameters counts, and an empty
        // search is still sent.
        QTest::newRow("create mode") << false << "creater=7&hospcodes=90101,90102&search=&page=1&pageSize=10";
        QTest::newRow("invite mode: the channel last")
            << true << "creater=7&hospcodes=90101,90102&search=&page=1&pageSize=10&channelId=5";
    }
    void userQueries() {
        QFETCH(bool, inviteMode);
        QFETCH(QString, query);
        // Set before the first page is loaded, as the channel has to be in that page's query.
        if (inviteMode)
            create().setInviteMode(5);
        create().invitePages().loadNextPage();
        QTRY_COMPARE(create().invitePages().rowCount(), 1);
        QCOMPARE(m_backend.seen(QStringLiteral("/api/v1/user-hospcodes-to-invite")).first().query, query);
        if (!inviteMode)
            return;
        create().setUserSelected({{QStringLiteral("googleUserId"), 11}}, true);
        // Comparing with an optional holding true rejects both a refused invitation (false) and a
        // coroutine that did not finish (empty).
        QCOMPARE(awaitTask(this, create().onPressedInviteNewUser()), std::optional<bool>(true));
        const auto patched = m_backend.seen(QStringLiteral("/api/v1/channels-invite-new-user/5"));
        QCOMPARE(patched.size(), 1);
        QCOMPARE(patched.first().body, QByteArray(R"({"InviterID":7,"addNewReceivers":[11]})"));
    }

    // The facility filter: rows shown with no choice yet count as chosen; closing it filters the
    // user list by the facilities chosen, in their order.
    void facilityFilter() {
        // This load is the first request to the user list; applying the filter must cause the
        // second, which is why two are expected below.
        create().invitePages().loadNextPage();
        QTRY_COMPARE(create().invitePages().rowCount(), 1);
        create().filterRowShown(0);
        create().filterRowShown(1);
        QCOMPARE(create().hospcodeEntry(0), QVariant(true));
        QCOMPARE(create().hospcodeEntry(1), QVariant()); // only the first row shown got an entry
        create().toggleHospcode(2, true);                // absent counts as chosen: now unchosen
        QCOMPARE(create().hospcodeEntry(2), QVariant(false));
        // At this point row 0 is true, row 1 has no entry and row 2 is false, so the filter comes
        // out as "90101" alone: a row without an entry is not put into it, although toggling
        // treats it as chosen.
        create().applyHospcodeFilter();
        QCOMPARE(create().hospcodeFilter(), QStringLiteral("90101"));
        QTRY_COMPARE(m_backend.seen(QStringLiteral("/api/v1/user-hospcodes-to-invite")).size(), 2);
        QCOMPARE(QUrlQuery(m_backend.seen(QStringLiteral("/api/v1/user-hospcodes-to-invite")).last().query)
                     .queryItemValue(QStringLiteral("hospcodes")),
                 QStringLiteral("90101"));
    }

    // Facilities that fail to load say so and can be asked for again.
    void failedFacilities() {
        // The controller from init() already has its facilities, so a new one is needed to see a
        // first load fail.
        Registry::global().remove<CreateChannelController>(true);
        // Carries out pending deleteLater() deletions now, so the old controller does not live on
        // beside its replacement.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Set before the controller is registered, because registering it is what sends the
        // request.
        m_hospitalStatus = 500;
        Registry::global().put(new CreateChannelController());
        QTRY_VERIFY(OverlayService::global().dialogOpen());
        // The dialog is closed before the failure flag is waited for, in the order a user would
        // meet them.
        OverlayService::global().closeTopmost();
        QTRY_VERIFY(create().hospitalListFailed());
        QVERIFY(!create().hospitalList());
        m_hospitalStatus = 200;
        // Retries on the same controller: success must both fill the list with the three
        // facilities and take the failure flag down.
        create().retryHospitals();
        QTRY_VERIFY(create().hospitalList().has_value());
        QVERIFY(!create().hospitalListFailed());
        QCOMPARE(create().hospitalList()->size(), 3);
    }
};

// Supplies main() with the application object that the event loop, timers and network need. The
// class carries Q_OBJECT inside a .cpp file, so the moc output has to be included after it or the
// program does not link.
QTEST_MAIN(TestCreateChannel)
#include "tst_create_channel.moc"
