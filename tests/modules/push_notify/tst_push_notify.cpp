// Composing and sending a notice against a small HTTP fixture: the chooser's pages, the open channel
// preset only for its creator, the exact post and its answers, the confirm-then-tell flow and each way
// out of it, the open feed's reload, a sheet closed while its notice is on its way, the Markdown
// toolbar's marks, and the animation item.

#include "../../common/notifier_access.h"
#include "../../common/overlay_helpers.h"
#include "../../common/signed_in_fixture.h"
#include "../../common/test_backend.h"
#include "../../common/test_support.h"

#include "core/markdown_text.h"
#include "core/qml_engine.h"
#include "core/registry.h"
#include "modules/channel/bindings/channel_binding.h"
#include "modules/feed/bindings/feed_binding.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/notifier/bindings/notifier_binding.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/push_notify/controllers/push_notify_controller.h"
#include "modules/push_notify/providers/push_notify_provider.h"
#include "routes/sheets.h"
#include "services/animation/lottie_animation.h"
#include "services/overlay/overlay_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {
// The signed-in user's id in every row. init() puts it in the GoogleUser, followed() names it as
// the creator of kOwn, and the tests expect it back as userId=7 in the chooser's query and
// "sender":7 in the post.
constexpr qint64 kMe = 7;
constexpr qint64 kOwn = 101;    // created by kMe
constexpr qint64 kOthers = 102; // created by someone else

// The answer for the followed channels: two rows that differ in who created them. The names come
// from the ids, so channel 101 is "กลุ่ม 101", the name presetTarget() expects. open() waits for
// exactly these two rows, so another channel here means a change there too.
QByteArray followed() {
    QJsonArray data;
    for (const qint64 id : {kOwn, kOthers})
        data.append(QJsonObject{{QStringLiteral("channelId"), id},
                                {QStringLiteral("channelName"), QStringLiteral("กลุ่ม %1").arg(id)},
                                {QStringLiteral("channelTopic"), QStringLiteral("topic/g%1").arg(id)},
                                {QStringLiteral("channelTypeId"), 1},
                                {QStringLiteral("creater"), id == kOwn ? kMe : 99}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("total"), 2}}).toJson();
}

// One page of the chooser. Ids follow from the position in the whole list: from 20 with count 2
// gives channels 520 and 521, named "หอ 20" and "หอ 21". A count of 0 gives an empty data array,
// which is what the page after the last one looks like.
QByteArray postable(int from, int count) {
    QJsonArray data;
    for (int i = 0; i < count; ++i)
        data.append(QJsonObject{{QStringLiteral("subscribeId"), from + i},
                                {QStringLiteral("channelId"), 500 + from + i},
                                {QStringLiteral("channelTypeId"), 2},
                                {QStringLiteral("channelName"), QStringLiteral("หอ %1").arg(from + i)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson();
}
} // namespace

// One backend and one registry serve all the tests, so a row sets only what it needs and init()
// puts the fields the handlers read back to their defaults. Helpers and handlers read these
// members when they are called, not when they are set up.
class TestPushNotify : public QObject {
    Q_OBJECT

    TestBackend m_backend;
    // Only listen() is called on it. The system completes the connection, but nothing here reads
    // the request, so a client waits until its own time-out.
    QTcpServer m_silent; // takes connections and never answers
    QTemporaryDir m_dir;
    // Counts the rows run so far. Each one signs in with its own directory under m_dir, so nothing
    // a row stores there, such as a draft, is found by the next.
    int m_run = 0;
    // Read by the handler at each request, so a test sets it at any time before it posts.
    int m_postStatus = 201;
    int m_channelCount = 20;  // on the chooser's backend
    QJsonArray m_feedNotices; // the newest notices of a channel, as the backend pages them
    const QString m_channels = QStringLiteral("/api/v1/subscribes-push-notify");
    const QString m_post = QStringLiteral("/api/v1/push-notify-in-app");
    const QString m_messages = QStringLiteral("/api/v1/messages");

    // Looked up anew on each call, because init() registers the bindings again for every row. It
    // dereferences without a check, so it needs NotifierBinding to have run.
    NotifierController &notifier() { return *Registry::global().find<NotifierController>(); }
    // Requests seen on this path since init() last cleared the record. Tests compare it with an
    // earlier count or with a fixed number.
    int count(const QString &path) { return int(m_backend.seen(path).size()); }
    // Opens a channel the way a user does: load the list, then tap a row. The tap waits for both
    // rows, as the channel must be in the list first. The QTRY macros return from this helper
    // only, so a failure is recorded but the calling test goes on. Tests call it before compose(),
    // so that the new controller finds the channel open.
    void open(qint64 channelId) {
        PagedList<Subscribe> &list = NotifierControllerTestAccess::publicList(notifier());
        list.loadNextPage();
        QTRY_COMPARE(list.rowCount(), 2);
        notifier().tapChannel(channelId);
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(channelId));
    }
    /// A compose sheet's controller and provider as the sheet registers them.
    PushNotifyController &compose() {
        // Both objects go into the registry and are not deleted here. The returned reference holds
        // only until the controller is removed from the registry, which reopen() in the draft test
        // does.
        Registry::global().put(new PushNotifyProvider());
        auto *controller = new PushNotifyController();
        Registry::global().put(controller);
        return *controller;
    }
    // The id of the first overlay with this name, or 0 when there is none. Tests use the 0 both
    // ways: as "not yet" inside QTRY_VERIFY and as "never shown" in a comparison.
    static int dialogId(const QString &name) {
        for (const QVariantMap &e : OverlayService::global().entries())
            if (e.value(QStringLiteral("name")) == name)
                return e.value(QStringLiteral("id")).toInt();
        return 0;
    }
    // The properties the named dialog was opened with, or an empty map when it is not there. A
    // value looked up in the empty map is an invalid QVariant, not false.
    static QVariantMap dialogProperties(const QString &name) {
        for (const QVariantMap &e : OverlayService::global().entries())
            if (e.value(QStringLiteral("name")) == name)
                return e.value(QStringLiteral("properties")).toMap();
        return {};
    }

private Q_SLOTS:
    void initTestCase() {
        // Port 0 lets the system choose a free port; the "stalled" row asks for it with
        // serverPort().
        QVERIFY(m_silent.listen(QHostAddress::LocalHost, 0));
        m_backend.on(QStringLiteral("/api/v1/subscribes"),
                     [](const QHttpServerRequest &) { return TestBackend::json(followed()); });
        m_backend.on(m_channels, [this](const QHttpServerRequest &request) {
            const int page = QUrlQuery(request.url()).queryItemValue(QStringLiteral("page")).toInt();
            // Pages count from 1. With 41 channels, page 3 starts at 40 and qBound(0, 1, 20)
            // leaves one row. With 5 channels, page 2 would have 5 - 20 = -15 rows, which the
            // bound turns into 0.
            const int from = (page - 1) * 20;
            return TestBackend::json(postable(from, qBound(0, m_channelCount - from, 20)));
        });
        m_backend.on(m_post, [this](const QHttpServerRequest &) {
            return TestBackend::json("{\"data\":{}}", m_postStatus);
        });
        // The array is turned into JSON at each request, so a notice put in m_feedNotices in the
        // middle of a test is in the next answer.
        m_backend.on(m_messages, [this](const QHttpServerRequest &) {
            return TestBackend::json(
                QJsonDocument(QJsonObject{{QStringLiteral("data"), m_feedNotices}}).toJson());
        });
        m_backend.on(QStringLiteral("/api/v1/reset-unread-message"),
                     [](const QHttpServerRequest &) { return TestBackend::json("{\"data\":{}}"); });
    }
    // Qt Test runs this before every data row, not once per test function. Answers still held from
    // the row before are let go first, then the defaults are set and the user is signed in.
    void init() {
        m_backend.releaseAll();
        m_postStatus = 201;
        m_channelCount = 20;
        m_feedNotices = {};
        GoogleUser me;
        me.googleUserId = kMe;
        startSignedIn(m_backend.port(), m_dir.filePath(QString::number(++m_run)), me);
        // The scope lasts until init() returns and covers the three bindings. What compose() or a
        // sheet registers later falls outside it.
        Registry::RouteScope scope(Registry::global(), QStringLiteral("/home"));
        NotifierBinding::dependencies();
        FeedBinding::dependencies();
        ChannelBinding::dependencies();
        // Comes last, so that requests made while signing in or registering are not counted
        // against the test.
        m_backend.requests.clear();
    }
    void cleanupTestCase() { stompWebSocketDeactivateForeground(); }

    // The chooser asks for pages of 20 in the query's order and goes on after every full page; a
    // search starts again at page 1.
    void chooserPages_data() {
        QTest::addColumn<int>("onBackend");
        QTest::addColumn<int>("pages");
        // A page with fewer than 20 rows ends the list, so 5 channels take one request. Exactly 20
        // take two, since a full page cannot tell that it was the last and the second comes back
        // empty. 41 take three: 20, 20 and 1.
        QTest::newRow("five") << 5 << 1;
        QTest::newRow("a full page") << 20 << 2;
        QTest::newRow("two pages and one") << 41 << 3;
    }
    void chooserPages() {
        QFETCH(int, onBackend);
        QFETCH(int, pages);
        m_channelCount = onBackend;
        PushNotifyController &c = compose();
        QVERIFY(!c.isPreset());
        // There are two conditions because each covers one end: hasItemList() is false before the
        // first page has come, and nextPageKey() is empty after the last.
        while (c.channelPages().nextPageKey() || !c.channelPages().hasItemList()) {
            const int before = count(m_channels);
            c.channelPages().loadNextPage();
            // First the request must arrive, then the load must end. Without the second wait the
            // next turn could call loadNextPage() while a page is still loading, and the count of
            // requests would no longer match.
            QTRY_COMPARE(count(m_channels), before + 1);
            QTRY_VERIFY(c.channelPages().status() != PagedListModel::LoadingFirstPage &&
                        c.channelPages().status() != PagedListModel::LoadingNextPage);
        }
        QCOMPARE(count(m_channels), pages);
        QCOMPARE(c.channelPages().rowCount(), onBackend);
        // The whole query is compared as text, so the order of the parameters counts, and an empty
        // search is sent as "search=" and not left out.
        QCOMPARE(m_backend.seen(m_channels).first().query,
                 QStringLiteral("userId=7&page=1&pageSize=20&search="));
        // The text is set first and the search started by onSearchBox(). One more request must
        // follow, with page 1 even when three pages were loaded before.
        c.setSearchText(QStringLiteral("หอ 1"));
        c.onSearchBox();
        QTRY_COMPARE(count(m_channels), pages + 1);
        QCOMPARE(QUrlQuery(m_backend.seen(m_channels).last().query).queryItemValue(QStringLiteral("page")),
                 QStringLiteral("1"));
        // Choosing fills the target.
        QTRY_VERIFY(c.channelPages().hasItemList());
        // Channel 501 is the second row of page 1, so it is there with 5 channels as well as with
        // 41. The fixture does not look at the search text and answers the search with the same
        // rows.
        c.chooseChannel(501);
        QCOMPARE(c.channelId(), std::optional<qint64>(501));
        QCOMPARE(c.channelTypeId(), std::optional<qint64>(2));
        QCOMPARE(c.channelName(), QStringLiteral("หอ 1"));
    }

    // The open channel is the target only when the user created it (the backend refuses the others).
    void presetTarget_data() {
        QTest::addColumn<qint64>("openChannel");
        QTest::addColumn<bool>("preset");
        QTest::newRow("own channel open") << kOwn << true;
        QTest::newRow("another's channel open") << kOthers << false;
        // An id of 0 stands for no channel, and the test then skips open().
        QTest::newRow("nothing open") << qint64(0) << false;
    }
    void presetTarget() {
        QFETCH(qint64, openChannel);
        QFETCH(bool, preset);
        if (openChannel)
            open(openChannel);
        PushNotifyController &c = compose();
        QCOMPARE(c.isPreset(), preset);
        // Without a preset the target must be empty, not merely marked as not preset.
        QCOMPARE(c.channelId().has_value(), preset);
        if (preset)
            QCOMPARE(c.channelName(), QStringLiteral("กลุ่ม 101"));
    }

    // The post: the text exactly as typed, only 201 counts, and an open feed reloads after every send.
    void posting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("feedOpen");
        QTest::newRow("taken") << QStringLiteral("**ทดสอบ**") << 201 << true;
        // 200 is a success in HTTP and brings no error dialog, yet the task must return false. The
        // feed still has to reload in this row.
        QTest::newRow("200 is not 201") << QStringLiteral("ทดสอบ") << 200 << true;
        QTest::newRow("refused") << QStringLiteral("ทดสอบ") << 500 << false;
        // onPressedPushNotifyButton() posts an empty text as it is. The check for missing text is
        // tested on send(), in sendSaysWhatIsMissing().
        QTest::newRow("empty text") << QString() << 201 << false;
    }
    void posting() {
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(bool, feedOpen);
        m_postStatus = status;
        if (feedOpen) {
            open(kOwn);
            // The feed needs a first page before the send, so that the reload can be told from the
            // first load.
            Registry::global().find<FeedController>()->messagePages().loadNextPage(); // the feed shows
            QTRY_VERIFY(Registry::global().find<FeedController>()->messagePages().hasItemList());
        }
        PushNotifyController &c = compose();
        c.setMessageText(text);
        // Taken after the feed has loaded and the controller exists, so only requests made from
        // here on count as a reload.
        const int feedPages = count(m_messages);
        const auto result = startTask(this, c.onPressedPushNotifyButton(kOwn));
        // Only the 500 row comes here. The dialog is closed before the result is awaited.
        if (status >= 400) {
            QTRY_VERIFY(dialogId(QStringLiteral("ApiErrorDialog")));
            OverlayService::global().close(dialogId(QStringLiteral("ApiErrorDialog")));
        }
        QTRY_VERIFY(result->has_value());
        QCOMPARE(**result, status == 201);
        QCOMPARE(m_backend.seen(m_post).size(), 1);
        // Compared byte for byte. A QJsonObject would write its keys sorted, with channelId first,
        // whereas the body expected here has content, channelId, sender. The Markdown stars of the
        // first row must arrive unchanged.
        QCOMPARE(m_backend.seen(m_post).first().body,
                 QStringLiteral("{\"content\":\"%1\",\"channelId\":101,\"sender\":7}").arg(text).toUtf8());
        // The number of reload requests is left open, so any increase will do. With no feed open
        // the count must not have moved.
        if (feedOpen)
            QTRY_VERIFY(count(m_messages) > feedPages);
        else
            QCOMPARE(count(m_messages), feedPages);
    }

    // The send button: nothing without a channel; otherwise asked, told, and closed as the user
    // chooses. A refusal or a cancel keeps the sheet and its text.
    void sendFlow_data() {
        // What the confirm dialog is closed with. An invalid QVariant stands for a dialog
        // dismissed without an answer, which must count as no, the same as false.
        QTest::addColumn<QVariant>("confirmation");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("finished");
        QTest::newRow("cancelled") << QVariant(false) << QString() << QString();
        QTest::newRow("dismissed") << QVariant() << QString() << QString();
        QTest::newRow("view the notice")
            << QVariant(true) << QStringLiteral("view") << QStringLiteral("view");
        QTest::newRow("close") << QVariant(true) << QStringLiteral("close") << QStringLiteral("close");
        // The notice has been posted here, but with no button chosen finished must not be emitted.
        // An empty string in the last column means no signal.
        QTest::newRow("success dismissed") << QVariant(true) << QString() << QString();
    }
    void sendFlow() {
        QFETCH(QVariant, confirmation);
        QFETCH(QString, choice);
        QFETCH(QString, finished);
        m_channelCount = 3;
        PushNotifyController &c = compose();
        c.setMessageText(QStringLiteral("ข้อความ"));
        QSignalSpy done(&c, &PushNotifyController::finished);
        QVERIFY(awaitDone(this, c.send(), 500)); // no channel yet: nothing at all
        QCOMPARE(OverlayService::global().count(), 0);

        c.channelPages().loadNextPage();
        QTRY_VERIFY(c.channelPages().hasItemList());
        c.chooseChannel(500);
        // Shared with the continuation, which may run after this function has returned, for
        // instance when a QTRY below fails. A plain local bool would be gone by then.
        const auto flow = std::make_shared<bool>(false);
        QCoro::connect(c.send(), this, [flow] { *flow = true; });
        QTRY_VERIFY(dialogId(QStringLiteral("ConfirmPushNotifyWidget")));
        OverlayService::global().close(dialogId(QStringLiteral("ConfirmPushNotifyWidget")), confirmation);
        // True for false and for the invalid value, so both rows take this way out: no signal, the
        // text kept, no success dialog.
        if (confirmation != QVariant(true)) {
            QTRY_VERIFY(*flow);
            QCOMPARE(done.size(), 0);
            QCOMPARE(c.messageText(), QStringLiteral("ข้อความ"));
            QCOMPARE(dialogId(QStringLiteral("PushNotifySuccessWidget")), 0);
            return;
        }
        QTRY_VERIFY(dialogId(QStringLiteral("PushNotifySuccessWidget")));
        // Posted to a channel that is not open: both buttons.
        QCOMPARE(
            dialogProperties(QStringLiteral("PushNotifySuccessWidget")).value(QStringLiteral("showClose")),
            QVariant(true));
        // An empty choice is turned into an invalid QVariant, because a dismissed dialog gives no
        // value, which is not the same as giving an empty string.
        OverlayService::global().close(dialogId(QStringLiteral("PushNotifySuccessWidget")),
                                       choice.isEmpty() ? QVariant() : QVariant(choice));
        QTRY_VERIFY(*flow);
        // The signal must come exactly once and carry the chosen word as its first argument.
        QCOMPARE(done.size(), finished.isEmpty() ? 0 : 1);
        if (!finished.isEmpty())
            QCOMPARE(done.first().first().toString(), finished);
    }

    // Send with something missing says what, under the chooser or in the red text box, and sends
    // nothing; each message goes once the user mends it.
    void sendSaysWhatIsMissing_data() {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("channelError");
        QTest::addColumn<QString>("textError");
        // With both missing, both messages must show after the same press; the first one found
        // does not hide the other.
        QTest::newRow("nothing") << false << QString() << "กรุณาเลือกกลุ่มข่าวสารที่จะส่ง"
                                 << "กรุณาระบุข้อมูลข่าวสาร";
        QTest::newRow("no channel") << false << "ข่าว"
                                    << "กรุณาเลือกกลุ่มข่าวสารที่จะส่ง" << QString();
        // Spaces and a line break alone count as no text.
        QTest::newRow("blank text") << true << "  \n " << QString() << "กรุณาระบุข้อมูลข่าวสาร";
    }
    void sendSaysWhatIsMissing() {
        QFETCH(bool, chosen);
        QFETCH(QString, text);
        QFETCH(QString, channelError);
        QFETCH(QString, textError);
        m_channelCount = 3;
        PushNotifyController &c = compose();
        c.channelPages().loadNextPage();
        QTRY_VERIFY(c.channelPages().hasItemList());
        if (chosen)
            c.chooseChannel(500);
        c.setMessageText(text);
        // The task must end by itself within 500 ms. A send that had opened the confirm dialog
        // would still be waiting for an answer.
        QVERIFY(awaitDone(this, c.send(), 500));
        QCOMPARE(c.channelError(), channelError);
        QCOMPARE(c.textError(), textError);
        QCOMPARE(OverlayService::global().count(), 0);
        QCOMPARE(count(m_post), 0);
        // Choosing a channel clears the one message and typing the other, with no second press of
        // send.
        c.chooseChannel(500);
        c.setMessageText(QStringLiteral("ประกาศ"));
        QCOMPARE(c.channelError(), QString());
        QCOMPARE(c.textError(), QString());
    }

    // A notice begun and left is there again when the sheet opens for the same channel, until it is
    // sent; one begun before a channel was chosen goes with the channel chosen.
    void draftsStayUntilSent() {
        m_channelCount = 3;
        // Plays closing the sheet and opening it again. The controller and provider are replaced
        // by new ones, so whatever text appears afterwards was kept outside them. Pointers to the
        // old controller are no longer valid after this call.
        const auto reopen = [this]() -> PushNotifyController & {
            Registry::global().remove<PushNotifyController>(true);
            Registry::global().remove<PushNotifyProvider>(true);
            // Objects deleted with deleteLater() go only when their event is handled. Handling
            // those events here makes sure the old pair is gone before the new one is made.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            PushNotifyController &c = compose();
            c.channelPages().loadNextPage();
            // QTRY_VERIFY returns without a value when it fails, which would not compile in a
            // lambda that returns a reference. The inner lambda returns nothing, so the macro fits
            // there; a failure leaves only the inner one.
            [&] { QTRY_VERIFY(c.channelPages().hasItemList()); }();
            return c;
        };
        // A pointer and not a reference, since each reopen() gives another controller.
        PushNotifyController *c = &compose();
        c->setMessageText(QStringLiteral("ร่าง: ล็อต IV-2567-118"));
        c = &reopen();
        QCOMPARE(c->messageText(), QStringLiteral("ร่าง: ล็อต IV-2567-118"));
        // The text typed before any channel was chosen moves to channel 500. From here on it
        // belongs to that channel, so the next opening without a channel starts empty.
        c->chooseChannel(500);
        QCOMPARE(c->messageText(), QStringLiteral("ร่าง: ล็อต IV-2567-118"));
        c = &reopen();
        QCOMPARE(c->messageText(), QString()); // it went with channel 500
        // Channel 501 has no draft of its own and must not show that of 500. Going back to 500
        // brings the text back.
        c->chooseChannel(501);
        QCOMPARE(c->messageText(), QString());
        c->chooseChannel(500);
        QCOMPARE(c->messageText(), QStringLiteral("ร่าง: ล็อต IV-2567-118"));
        // awaitTask() gives an optional; value_or(false) makes a task that did not finish fail
        // like one that returned false.
        QVERIFY(awaitTask(this, c->sendToChosen()).value_or(false));
        QCOMPARE(c->messageText(), QString());
        // The empty box above could be a mere clearing of the text. Opening again and choosing 500
        // shows that the kept draft is gone as well.
        c = &reopen();
        c->chooseChannel(500);
        QCOMPARE(c->messageText(), QString()); // sent: no draft any more
    }

    // A notice whose answer does not come in time may have been stored all the same, even later (a
    // slow backend): the channel's newest notices tell, looked at again and again for a while (here
    // 8 s), before the user is offered to send it again, with a warning that it may come twice; the
    // send button waits meanwhile. No error dialog either way.
    void anAnswerThatDoesNotComeInTime_data() {
        QTest::addColumn<int>("storedAfterMs"); // -1: never
        QTest::addColumn<QString>("told");
        QTest::newRow("stored all the same") << 0 << "ส่งการแจ้งเตือนแล้ว";
        // The notice appears 4 s after the client's time-out, halfway through the 8 s of looking,
        // so the first looks find nothing and a later one must find it.
        QTest::newRow("stored after the time-out") << 4000 << "ส่งการแจ้งเตือนแล้ว";
        QTest::newRow("not there") << -1 << "ยังไม่ทราบผลการส่ง";
    }
    void anAnswerThatDoesNotComeInTime() {
        QFETCH(int, storedAfterMs);
        QFETCH(QString, told);
        const bool stored = storedAfterMs >= 0;
        open(kOwn);
        PushNotifyController &c = compose();
        // Must stay longer than the 4000 ms of the second row, or the looking would end before the
        // notice is there.
        c.setLookForMs(8000);
        QVERIFY(c.isPreset());
        const QString text = QStringLiteral("งดเยี่ยมไข้ตึก 5 ถึง 20 ธ.ค.");
        c.setMessageText(text);
        // Has the text, sender and channel of the notice being sent, so that it can be taken for
        // that one.
        const QJsonArray storedNotice{QJsonObject{{QStringLiteral("id"), QStringLiteral("m-late")},
                                                  {QStringLiteral("content"), text},
                                                  {QStringLiteral("sender"), kMe},
                                                  {QStringLiteral("channelId"), kOwn},
                                                  {QStringLiteral("channelTypeId"), 1}}};
        if (storedAfterMs == 0)
            m_feedNotices = storedNotice;
        m_backend.hold(m_post); // the backend stores it, but its answer never comes
        // Runs on every way out, a failed check included, so the held request is not left for the
        // releaseAll() in the next row's init().
        const auto givenUp = qScopeGuard([this] { m_backend.forget(m_post); }); // its client closed it
        const auto sent = startTask(this, c.sendToChosen());
        if (storedAfterMs > 0) { // stored once the client has given up waiting for the answer
            // Waits out the client's time-out and 4 s more. The task must still be running then,
            // which shows that the time-out alone does not end the send.
            QTest::qWait(BaseServiceApi::kTimeoutMs + storedAfterMs);
            QVERIFY(!sent->has_value());
            QVERIFY(c.isSending()); // no second press meanwhile
            m_feedNotices = storedNotice;
        }
        // Leaves room for the client's time-out, the 8 s of looking and some delay.
        QTRY_VERIFY_WITH_TIMEOUT(sent->has_value(), BaseServiceApi::kTimeoutMs + 16000);
        QCOMPARE(**sent, stored);
        // Exactly one snackbar, so looking several times must not tell the user several times.
        QCOMPARE(snackbarTexts().filter(told + QStringLiteral(": ")).size(), 1);
        for (const QVariantMap &e : OverlayService::global().entries())
            QVERIFY2(e.value(QStringLiteral("name")) != QStringLiteral("ApiErrorDialog"), "an error dialog");
        // Looking for the notice must not post it again; sending again is left to the user.
        QCOMPARE(count(m_post), 1);
        QCOMPARE(c.messageText(), stored ? QString() : text); // kept to send again only when not there
        closeAllOverlays();
    }

    // Posting to the open channel: the success dialog offers only "view".
    void successForTheOpenChannel() {
        open(kOwn);
        PushNotifyController &c = compose();
        QVERIFY(c.isPreset());
        c.setMessageText(QStringLiteral("ประชุมด่วน"));
        // The result of the task is not used: the dialogs below show how far the flow has come.
        QCoro::connect(c.send(), this, [] {});
        QTRY_VERIFY(dialogId(QStringLiteral("ConfirmPushNotifyWidget")));
        OverlayService::global().close(dialogId(QStringLiteral("ConfirmPushNotifyWidget")), true);
        QTRY_VERIFY(dialogId(QStringLiteral("PushNotifySuccessWidget")));
        QCOMPARE(
            dialogProperties(QStringLiteral("PushNotifySuccessWidget")).value(QStringLiteral("showClose")),
            QVariant(false));
        OverlayService::global().close(dialogId(QStringLiteral("PushNotifySuccessWidget")),
                                       QStringLiteral("view"));
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(kOwn));
    }

    // The sheet closed while its notice is on its way: the send finishes, then the sheet's
    // controller and provider go; nothing crashes.
    void closingTheSheetDuringASend() {
        open(kOwn);
        // Held before the sheet opens, so the post cannot be answered until releaseAll().
        m_backend.hold(m_post);
        // Opened through Sheets and not compose(), because this test is about how the sheet itself
        // registers and removes its controller and provider.
        QCoro::connect(Sheets::global().pushNotify(), this, [] {});
        QTRY_VERIFY(Registry::global().isRegistered<PushNotifyController>());
        PushNotifyController *c = Registry::global().find<PushNotifyController>();
        c->setMessageText(QStringLiteral("ด่วน"));
        QVERIFY(c->isPreset());
        const auto sent = startTask(this, c->sendToChosen());
        // Waits until the post has reached the backend. Without this the sheet might close before
        // the request was out, and the test would not cover a send on its way.
        QTRY_COMPARE(m_backend.waiting(m_post), 1);
        QVERIFY(c->isSending());
        OverlayService::global().closeSheet(
            QUrl(QStringLiteral("qrc:/qt/qml/Ovu/modules/push_notify/views/PushNotifyView.qml")));
        // Gives a removal that comes too early the time to happen, so the next check would catch
        // it.
        QTest::qWait(200);
        QVERIFY(Registry::global().isRegistered<PushNotifyController>()); // kept for the answer
        m_backend.releaseAll();
        // From here on only the result is read, not c, since the controller may go as soon as the
        // send has finished.
        QTRY_VERIFY(sent->has_value());
        QVERIFY(**sent);
        QTRY_VERIFY(!Registry::global().isRegistered<PushNotifyController>());
        QTRY_VERIFY(!Registry::global().isRegistered<PushNotifyProvider>());
        QCOMPARE(m_backend.seen(m_post).first().body,
                 QByteArray("{\"content\":\"ด่วน\",\"channelId\":101,\"sender\":7}"));
    }

    // The toolbar's marks at a selection.
    void markdownMarks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selEnd");
        // Positions are QString units, and Thai vowel and tone signs count as one each. "ขาด" is 3
        // to 6, the line break is at 6, the second line starts at 7 and the whole is 17 long.
        const QString t = QStringLiteral("ยา ขาด\nเตียง ว่าง");
        // The selection stays on the word and moves past the opening mark: two stars turn 3 to 6
        // into 5 to 8.
        QTest::newRow("bold a word") << t << 3 << 6 << "bold" << QStringLiteral("ยา **ขาด**\nเตียง ว่าง") << 5
                                     << 8;
        // The two stars are one opening and one closing mark with nothing between them, so the
        // caret goes from 2 to 3, ready for typing.
        QTest::newRow("italic, nothing selected")
            << t << 2 << 2 << "italic" << QStringLiteral("ยา** ขาด\nเตียง ว่าง") << 3 << 3;
        QTest::newRow("strikethrough")
            << t << 0 << 2 << "strikethrough" << QStringLiteral("~~ยา~~ ขาด\nเตียง ว่าง") << 2 << 4;
        QTest::newRow("code") << QStringLiteral("x") << 0 << 1 << "code" << QStringLiteral("```\nx\n```") << 4
                              << 5;
        QTest::newRow("link selects the address")
            << QStringLiteral("ดู") << 0 << 2 << "link" << QStringLiteral("[ดู](https://)") << 5 << 13;
        QTest::newRow("image") << QString() << 0 << 0 << "image" << QStringLiteral("![](https://)") << 4
                               << 12;
        // The mark goes to the start of the line, position 7, not to the caret. Its two characters
        // move the caret from 9 to 11.
        QTest::newRow("heading on the caret's line")
            << t << 9 << 9 << "heading" << QStringLiteral("ยา ขาด\n# เตียง ว่าง") << 11 << 11;
        // The selection starts and ends in the middle of a line, yet both lines are marked whole.
        // The start moves by one mark, 1 to 3, and the end by two, 10 to 14.
        QTest::newRow("bullets on every selected line")
            << t << 1 << 10 << "bullet" << QStringLiteral("- ยา ขาด\n- เตียง ว่าง") << 3 << 14;
        // The end at 7 is just after the line break, where the second line starts, and none of
        // that line is selected. Only the first is quoted, so both ends move by 2.
        QTest::newRow("a selected line break ends the lines")
            << t << 0 << 7 << "quote" << QStringLiteral("> ยา ขาด\nเตียง ว่าง") << 2 << 9;
        QTest::newRow("numbered") << QStringLiteral("a") << 0 << 0 << "numbered" << QStringLiteral("1. a")
                                  << 3 << 3;
        QTest::newRow("checkbox") << QStringLiteral("a") << 1 << 1 << "checkbox" << QStringLiteral("- [ ] a")
                                  << 7 << 7;
        // The rule splits the line at the caret, which ends up after its line break, at 6, before
        // the "b".
        QTest::newRow("rule on its own line")
            << QStringLiteral("ab") << 1 << 1 << "rule" << QStringLiteral("a\n---\nb") << 6 << 6;
        // Text and selection come back as they were.
        QTest::newRow("unknown kind") << t << 1 << 2 << "nothing" << t << 1 << 2;
        // The end is cut to the text's length, 2, so only "b" is marked and is selected at 3 to 4.
        QTest::newRow("selection past the end")
            << QStringLiteral("ab") << 1 << 99 << "bold" << QStringLiteral("a**b**") << 3 << 4;
    }
    void markdownMarks() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QFETCH(int, selStart);
        QFETCH(int, selEnd);
        const MarkedText m = insertMarkdownMark(text, start, end, kind);
        QCOMPARE(m.text, expected);
        QCOMPARE(m.selectionStart, selStart);
        QCOMPARE(m.selectionEnd, selEnd);
    }

    // The animation: our files play; a configured address is fetched with a size limit and a
    // time-out; what cannot be shown gives way to the fallback, or leaves the item empty.
    void animation_data() {
        QTest::addColumn<QUrl>("source");
        QTest::addColumn<QUrl>("fallback");
        QTest::addColumn<int>("status");
        // The address shown in the end: the source, the fallback, or an empty one when nothing
        // could be shown.
        QTest::addColumn<QUrl>("loaded");
        const QUrl ours(QStringLiteral("qrc:/assets/lotties/confirm_push_notify.json"));
        const QUrl signOut(QStringLiteral("qrc:/assets/lotties/sign_out.json"));
        const QString web = QStringLiteral("http://127.0.0.1:%1/anim/").arg(m_backend.port());
        QTest::newRow("ours") << ours << QUrl() << int(LottieAnimation::Ready) << ours;
        QTest::newRow("missing") << QUrl(QStringLiteral("qrc:/assets/lotties/none.json")) << QUrl()
                                 << int(LottieAnimation::Error) << QUrl();
        // A working fallback makes the status Ready, not Error. Only loadedSource() tells that the
        // wanted animation is not the one shown.
        QTest::newRow("missing, with fallback") << QUrl(QStringLiteral("qrc:/assets/lotties/none.json"))
                                                << signOut << int(LottieAnimation::Ready) << signOut;
        // The file exists and can be read but is no animation, so the content must be checked, not
        // just the opening of the file.
        QTest::newRow("not an animation") << QUrl(QStringLiteral("qrc:/assets/icons/material/close.svg"))
                                          << QUrl() << int(LottieAnimation::Error) << QUrl();
        QTest::newRow("other scheme") << QUrl(QStringLiteral("ftp://127.0.0.1/a.json")) << QUrl()
                                      << int(LottieAnimation::Error) << QUrl();
        QTest::newRow("served") << QUrl(web + QStringLiteral("ok.json")) << signOut
                                << int(LottieAnimation::Ready) << QUrl(web + QStringLiteral("ok.json"));
        QTest::newRow("503") << QUrl(web + QStringLiteral("down.json")) << signOut
                             << int(LottieAnimation::Ready) << signOut;
        QTest::newRow("over the size limit")
            << QUrl(web + QStringLiteral("big.json")) << signOut << int(LottieAnimation::Ready) << signOut;
        QTest::newRow("a web page") << QUrl(web + QStringLiteral("page.html")) << QUrl()
                                    << int(LottieAnimation::Error) << QUrl();
        // Port 1 on this machine, where no server is expected, so the connection should be
        // refused.
        QTest::newRow("unreachable") << QUrl(QStringLiteral("http://127.0.0.1:1/a.json")) << QUrl()
                                     << int(LottieAnimation::Error) << QUrl();
        // A server that takes the connection and never answers.
        QTest::newRow("stalled")
            << QUrl(QStringLiteral("http://127.0.0.1:%1/stalled.json").arg(m_silent.serverPort())) << signOut
            << int(LottieAnimation::Ready) << signOut;
    }
    void animation() {
        QFETCH(QUrl, source);
        QFETCH(QUrl, fallback);
        QFETCH(int, status);
        QFETCH(QUrl, loaded);
        m_backend.on(QStringLiteral("/anim/ok.json"), [](const QHttpServerRequest &) {
            QFile file(QStringLiteral(":/assets/lotties/confirm_push_notify.json"));
            // If the file cannot be opened the body is empty. That is no animation, so the
            // "served" row fails instead of passing unnoticed.
            return TestBackend::Reply{200, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()};
        });
        m_backend.on(QStringLiteral("/anim/down.json"), [](const QHttpServerRequest &) {
            return TestBackend::Reply{503, "busy"};
        });
        m_backend.on(QStringLiteral("/anim/big.json"), [](const QHttpServerRequest &) {
            // JSON in form, but with 3,145,728 filler bytes, which is over the item's size limit.
            return TestBackend::Reply{200, "{\"v\":\"" + QByteArray(3 * 1024 * 1024, 'a') + "\"}"};
        });
        m_backend.on(QStringLiteral("/anim/page.html"), [](const QHttpServerRequest &) {
            // Status 200 with an HTML body: a good status alone must not count as an animation.
            return TestBackend::Reply{200, "<html>hello</html>", "text/html"};
        });
        LottieAnimation item;
        item.setSize(QSizeF(120, 120));
        // Set before the source, so the fallback is already known when loading the source fails,
        // even if that happens at once.
        item.setFallbackSource(fallback);
        item.setSource(source);
        // The "stalled" row ends only through the item's own network time-out, so the wait must be
        // longer than that.
        QTRY_VERIFY_WITH_TIMEOUT(item.status() != LottieAnimation::Loading,
                                 LottieAnimation::kNetworkTimeoutMs + 5000);
        QCOMPARE(int(item.status()), status);
        QCOMPARE(item.loadedSource(), loaded);
        if (status == LottieAnimation::Ready) {
            // A still picture would have one frame. The wait for a frame past 2 then shows that
            // the animation moves on by itself.
            QVERIFY(item.frameCount() > 1);
            QTRY_VERIFY(item.frame() > 2); // it plays
        } else {
            QCOMPARE(item.frameCount(), 0);
        }
    }
};

// Makes the application object and runs the private slots as tests. The class is declared in a
// .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestPushNotify)
#include "tst_push_notify.moc"
