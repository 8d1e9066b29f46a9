// The followed channels and the feed end to end: a signed-in client in this process against a
// private reference backend and the broker, with a real notification server for the toasts.

#include "../../common/end_to_end.h"
#include "../../common/log_capture.h"
#include "../../common/notifier_access.h"
#include "../../common/overlay_helpers.h"
#include "../../common/test_support.h"

#include "core/log_file.h"
#include "core/markdown_text.h"
#include "core/preferences.h"
#include "core/thai_date.h"
#include "modules/channel/controllers/channel_controller.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "services/desktop/tray_service.h"
#include "services/desktop/window_residency.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_client.h"
#include "services/stomp/stomp_foreground.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QQmlContext>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr qint64 kMe = 2;           // ธนากร วัฒนกุล
constexpr qint64 kProbeChannel = 3; // public, created by someone else
} // namespace

class TestNotifierEndToEnd : public QObject {
    Q_OBJECT

    EndToEnd m_e2e;
    DevBackend &m_backend = m_e2e.backend;

    NotifierController &notifier() { return *Registry::global().find<NotifierController>(); }
    FeedController &feed() { return *Registry::global().find<FeedController>(); }
    QString token() { return Registry::global().find<Endpoint>()->jwt(); }
    QQuickItem *item(const QString &name) const { return m_e2e.item(name); }
    /// The row of a followed channel, brought into view.
    QQuickItem *channelRow(qint64 channelId) const {
        return showListRow(m_e2e.window, QStringLiteral("notifierList"), "channelId", channelId,
                           QStringLiteral("channelRow:%1").arg(channelId));
    }

    int post(qint64 channelId, const QString &content) { return m_e2e.post(channelId, content); }
    /// The backend's own view of one followed channel of the signed-in user.
    QJsonObject backendEntry(qint64 typeId, qint64 channelId) {
        const auto page = m_backend.get(
            QStringLiteral("/subscribes?googleUserId=%1&channelTypeId=%2&page=1&pageSize=10&search=")
                .arg(kMe)
                .arg(typeId),
            token());
        for (const QJsonValue &v : page.json.value(QStringLiteral("data")).toArray())
            if (v.toObject().value(QStringLiteral("channelId")).toInteger() == channelId)
                return v.toObject();
        return {};
    }
    std::shared_ptr<Subscribe> entryOf(const PagedList<Subscribe> &list, qint64 channelId) {
        for (const auto &s : list.items())
            if (s->channelId == channelId)
                return s;
        return nullptr;
    }
    int patches() { return int(m_backend.output().count("Patch /api/v1/reset-unread-message -> 200")); }
    void tap(QQuickItem *target) { clickItem(m_e2e.window, target); }

private Q_SLOTS:
    // A script error of a view is a fault of that view, even when the screen still looks right.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError"))); }

    void initTestCase() {
        if (const QString missing = m_e2e.startDesktop(); !missing.isEmpty())
            OVU_PEER_MISSING(qPrintable(missing));
        QVERIFY(m_e2e.startClient(kMe));
        QTRY_VERIFY_WITH_TIMEOUT(notifier().publicChannelPages().hasItemList() &&
                                     notifier().internalChannelPages().hasItemList(),
                                 10000);

        // The broker client subscribes after the first frame; a notice sent before the broker holds
        // the subscription is not delivered. Send to the probe channel until one arrives.
        QTRY_VERIFY_WITH_TIMEOUT(stompForegroundClient().state() == StompClient::State::Connected, 15000);
        // The lists were asked for before the topics were subscribed: they load again once they are,
        // for what was sent in between.
        QTRY_VERIFY_WITH_TIMEOUT(entryOf(notifier().publicChannelPages(), kProbeChannel), 10000);
        const auto probe = entryOf(notifier().publicChannelPages(), kProbeChannel);
        const qint64 before = probe->unreadCount.value_or(0);
        QVERIFY(m_e2e.postUntil(kProbeChannel, QStringLiteral("probe"),
                                [&] { return probe->unreadCount.value_or(0) > before; }));
    }
    void cleanupTestCase() { m_e2e.stop(); }

    // Both sections show what the backend holds for this person, with its totals.
    void listsLoadWithTheBackendsTotals() {
        for (const qint64 type : {1, 2}) {
            const auto page = m_backend.get(
                QStringLiteral("/subscribes?googleUserId=%1&channelTypeId=%2&page=1&pageSize=10&search=")
                    .arg(kMe)
                    .arg(type),
                token());
            const qint64 total = page.json.value(QStringLiteral("total")).toInteger();
            QVERIFY(total > 0);
            const auto shown =
                type == 1 ? notifier().totalCountPublicChannel() : notifier().totalCountInternalChannel();
            QCOMPARE(shown, std::optional<qint64>(total));
            PagedList<Subscribe> &list = NotifierControllerTestAccess::listFor(notifier(), type);
            QCOMPARE(qint64(list.rowCount()), total);
            for (const auto &s : list.items())
                QTRY_VERIFY(channelRow(*s->channelId));
        }
        QVERIFY(item(QStringLiteral("sectionTitle"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("กลุ่มภายในองค์กร (")));
    }

    // The pointer over the followed list holds the order (rows change in place); leaving it lets the
    // order catch up.
    void thePointerOverTheListHoldsTheOrder() {
        QQuickItem *list = item(QStringLiteral("notifierList"));
        QVERIFY(list);
        const QPoint inside = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
        QTest::mouseMove(m_e2e.window, inside);
        QTest::mouseMove(m_e2e.window, inside + QPoint(3, 3));
        QTRY_VERIFY(notifier().orderHeld());
        const QPoint outside = list->mapToScene(QPointF(list->width() + 40, list->height() / 2)).toPoint();
        QTest::mouseMove(m_e2e.window, outside);
        QTRY_VERIFY(!notifier().orderHeld());
    }

    // A notice from another person raises the channel's count, moves its row to the top of its
    // section, shows a toast and keeps an alert record.
    void noticeForAnotherChannel() {
        PagedList<Subscribe> &internal = NotifierControllerTestAccess::internalList(notifier());
        const auto last = internal.items().last();
        const qint64 channelId = *last->channelId;
        QVERIFY(internal.items().first()->channelId != channelId);
        const qint64 before = last->unreadCount.value_or(0);
        const int toasts = int(m_e2e.desktop->toasts().size());

        QCOMPARE(post(channelId, QStringLiteral("**ด่วน** ขอเลือดกรุ๊ป O")), 201);
        QTRY_COMPARE_WITH_TIMEOUT(internal.items().first()->channelId, std::optional<qint64>(channelId),
                                  10000);
        QCOMPARE(internal.items().first()->unreadCount, std::optional<qint64>(before + 1));
        QTRY_VERIFY(channelRow(channelId));
        QQuickItem *badge = findVisibleItem(item(QStringLiteral("channelRow:%1").arg(channelId)),
                                            QStringLiteral("unreadBadge"));
        QVERIFY(badge);
        // A screen reader hears the count and the notice without its Markdown marks.
        QQuickItem *row = channelRow(channelId);
        QCOMPARE(
            QQmlProperty(row, QStringLiteral("Accessible.description"), qmlContext(row)).read().toString(),
            QStringLiteral("ยังไม่ได้อ่าน %1 ข่าวสาร ").arg(before + 1) +
                markdownPreview(QStringLiteral("**ด่วน** ขอเลือดกรุ๊ป O")));
        QTRY_VERIFY_WITH_TIMEOUT(m_e2e.toastSince(QStringLiteral("ขอเลือดกรุ๊ป O"), toasts), 5000);
        // The log file a user can send to IT (and the next user can open) holds neither the notice
        // nor its sender's address.
        logFile::flush();
        QFile log(logFile::currentPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY(logged.contains(QStringLiteral("chars withheld")));
        QVERIFY(!logged.contains(QStringLiteral("ขอเลือด")));
        QVERIFY(!logged.contains(QRegularExpression(QStringLiteral("[\\w.+-]+@[\\w-]+\\.[\\w.]+"))));
        const auto record = boxAlerts()->get(alertKey(kMe, "new_feed", channelId));
        QVERIFY(record);
        QCOMPARE(record->alertType, QStringLiteral("NEW_FEED"));
        QCOMPARE(record->unreadCount, std::optional<qint64>(before + 1));
        QVERIFY(TrayService::global().unreadCount() > 0);
        // The backend counts it too.
        QCOMPARE(backendEntry(2, channelId).value(QStringLiteral("unreadCount")).toInteger(), before + 1);
    }

    // Opening the channel clears its badge and loads its notices newest first, with date chips and
    // the unread marker; a notice for the open channel lands at the top without a badge.
    void openingAChannelAndItsFeed() {
        PagedList<Subscribe> &internal = NotifierControllerTestAccess::internalList(notifier());
        const auto top = internal.items().first();
        const qint64 channelId = *top->channelId;
        QVERIFY(top->unreadCount.value_or(0) > 0);
        const auto feedRequests = [this] { return int(m_backend.output().count("Get /api/v1/messages")); };
        const int requestsBefore = feedRequests();
        tap(channelRow(channelId));
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(channelId));
        QCOMPARE(top->unreadCount, std::optional<qint64>(0));
        QVERIFY(!findVisibleItem(item(QStringLiteral("channelRow:%1").arg(channelId)),
                                 QStringLiteral("unreadBadge")));

        PagedList<Message> &messages = feed().messagePages();
        QTRY_VERIFY_WITH_TIMEOUT(messages.rowCount() > 2, 10000);
        // The first channel opened in a run asks for its first page once.
        QTest::qWait(300);
        QCOMPARE(feedRequests(), requestsBefore + 1);
        for (int i = 1; i < messages.rowCount(); ++i)
            QVERIFY(*messages.items().at(i - 1)->createdAt >= *messages.items().at(i)->createdAt);
        QCOMPARE(item(QStringLiteral("feedTitle"))
                     ->property("text")
                     .toString()
                     .section(QStringLiteral(" ("), 0, 0),
                 *top->channelName);
        QTRY_VERIFY(item(QStringLiteral("feedItem:") + *messages.items().first()->id));
        // The seeded notices span several days: a date chip shows the day of the notice below it,
        // where that day is an earlier one.
        QQuickItem *chip = nullptr;
        QTRY_VERIFY((chip = findVisibleItem(item(QStringLiteral("feedList")), QStringLiteral("dateChip"))));
        const QString day = chip->childItems().first()->property("text").toString();
        bool below = false;
        for (int i = 1; i < messages.rowCount() && !below; ++i)
            below = isToShowDateFeedWidget(messages.items().at(i - 1)->createdAt,
                                           messages.items().at(i)->createdAt) &&
                    formatThaiDateShowOnlyDate(messages.items().at(i)->createdAt->dateTime()) == day;
        QVERIFY2(below, qPrintable(day));
        QVERIFY(item(QStringLiteral("unreadMarker"))); // the new notice is past the last one read

        // A notice for the open channel: at the top of the feed, no badge.
        const int rows = messages.rowCount();
        QCOMPARE(post(channelId, QStringLiteral("เพิ่มเติม: ห้อง 3")), 201);
        QTRY_COMPARE_WITH_TIMEOUT(messages.rowCount(), rows + 1, 10000);
        QCOMPARE(*messages.items().first()->content, QStringLiteral("เพิ่มเติม: ห้อง 3"));
        QCOMPARE(top->unreadCount, std::optional<qint64>(0));
        QTRY_VERIFY(item(QStringLiteral("feedItem:") + *messages.items().first()->id));
    }

    // Opening another channel tells the backend, once, how far the first was read: its newest notice.
    void openingAnotherChannelReportsTheFirst() {
        const qint64 first = *notifier().activeChannelID();
        const QString newest = *feed().messagePages().items().first()->id;
        const int before = patches();
        PagedList<Subscribe> &publicList = NotifierControllerTestAccess::publicList(notifier());
        const auto other = publicList.items().first();
        tap(channelRow(*other->channelId));
        QTRY_COMPARE(notifier().activeChannelID(), other->channelId);
        QTRY_COMPARE(patches(), before + 1);
        QTest::qWait(300);
        QCOMPARE(patches(), before + 1);
        const QJsonObject entry = backendEntry(2, first);
        QCOMPARE(entry.value(QStringLiteral("lastReadMessageId")).toString(), newest);
        QCOMPARE(entry.value(QStringLiteral("unreadCount")).toInteger(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(feed().messagePages().rowCount() > 0, 10000);
        QCOMPARE(feed().messagePages().items().first()->channelId, other->channelId);
    }

    // Back leaves the channel: the pane shows its prompt and the reset goes out.
    void backLeavesTheChannel() {
        const int before = patches();
        tap(item(QStringLiteral("feedBack")));
        QTRY_VERIFY(!notifier().activeChannelID());
        QTRY_VERIFY(item(QStringLiteral("feedNoChannel")));
        QTRY_COMPARE(patches(), before + 1);
    }

    // The header menu: four entries for a member, six for the creator; the creator copies the
    // group token (one request however often the entry is pressed while it runs).
    void headerMenuAndGroupToken() {
        const auto countEntries = [this] {
            int n = 0;
            for (const char *label : {"สร้างการแจ้งเตือน", "รายชื่อสมาชิกกลุ่ม", "ส่งคำเชิญเข้ากลุ่ม", "คัดลอก Token",
                                      "คัดลอกลิงก์ของกลุ่มนี้", "เลิกติดตามกลุ่มนี้", "ปิดการใช้งานกลุ่ม"})
                n += item(QStringLiteral("menuItem:") + QString::fromUtf8(label)) ? 1 : 0;
            return n;
        };
        const auto openMenu = [this](qint64 channelId) {
            notifier().setActiveChannelID(channelId, 2);
            QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(channelId));
            QTRY_VERIFY(item(QStringLiteral("feedMenuButton")));
            tap(item(QStringLiteral("feedMenuButton")));
        };
        openMenu(1); // created by someone else
        QTRY_COMPARE(countEntries(), 5);
        LogCapture log;
        tap(item(QStringLiteral("menuItem:สร้างการแจ้งเตือน")));
        QTRY_COMPARE(countEntries(), 0);
        QCOMPARE(log.count(QStringLiteral("Prepare push notify with active channelID: 1...")), 1);
        // The entry opens the compose sheet; its cross closes it.
        QTRY_VERIFY(item(QStringLiteral("pushNotifySheetClose")));
        tap(item(QStringLiteral("pushNotifySheetClose")));
        QTRY_VERIFY(!item(QStringLiteral("pushNotifyView")));

        openMenu(5); // "ICU สายธารา", created by this person
        QTRY_COMPARE(countEntries(), 7);
        const int before = int(m_backend.output().count("Post /api/v1/group-tokens"));
        QGuiApplication::clipboard()->clear();
        tap(item(QStringLiteral("menuItem:คัดลอก Token")));
        feed().copyGroupTokenFromView(); // a second press while the first runs does nothing
        QTRY_VERIFY(!QGuiApplication::clipboard()->text().isEmpty());
        QCOMPARE(int(m_backend.output().count("Post /api/v1/group-tokens")), before + 1);
        const auto answer = m_backend.call("POST", QStringLiteral("/group-tokens"),
                                           QJsonObject{{QStringLiteral("channelId"), 5}}, token());
        QCOMPARE(
            QGuiApplication::clipboard()->text(),
            answer.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("token")).toString());
        QTRY_VERIFY(item(QStringLiteral("snackbar")));
        QVERIFY(!feed().isCopyingToken());
        QCOMPARE(countEntries(), 0); // the menu closed

        // A failed request reports the failure and leaves the clipboard alone.
        while (OverlayService::global().count() > 0)
            OverlayService::global().closeTopmost();
        QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
        QCOMPARE(m_backend
                     .dev("POST", QStringLiteral("/dev/fail-next"),
                          QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/v1/group-tokens")},
                                      {QStringLiteral("status"), 500}})
                     .status,
                 200);
        feed().copyGroupTokenFromView();
        QTRY_VERIFY(!feed().isCopyingToken());
        QTRY_COMPARE(OverlayService::global().count(), 1);
        const QVariantMap shown = OverlayService::global().entries().constFirst();
        QCOMPARE(shown.value(QStringLiteral("properties")).toMap().value(QStringLiteral("title")).toString(),
                 QStringLiteral("Error"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own text"));
        OverlayService::global().closeTopmost();
        feed().feedViewGetBack();
    }

    // The jump to the next channel with unread notices, and the reload after the broker connection
    // came back.
    void nextUnreadAndReconnect() {
        QVERIFY(!notifier().activeChannelID());
        QCOMPARE(post(1, QStringLiteral("ประชุมทีม")), 201);
        QTRY_VERIFY_WITH_TIMEOUT(entryOf(notifier().internalChannelPages(), 1)->unreadCount.value_or(0) > 0,
                                 10000);
        // Screen order: internal section, then public; the first entry with unread notices.
        std::shared_ptr<Subscribe> expected;
        for (const PagedList<Subscribe> *list :
             {&notifier().internalChannelPages(), &notifier().publicChannelPages()})
            for (const auto &s : list->items())
                if (!expected && s->unreadCount.value_or(0) > 0)
                    expected = s;
        QVERIFY(expected);
        QVERIFY(notifier().openNextUnreadChannel());
        QTRY_COMPARE(notifier().activeChannelID(), expected->channelId);
        QCOMPARE(expected->unreadCount, std::optional<qint64>(0));

        const int before = int(m_backend.output().count("Get /api/v1/subscribes"));
        Q_EMIT stompForegroundClient().connectionLost(QStringLiteral("test"));
        Q_EMIT stompForegroundClient().connected();
        QTRY_COMPARE(int(m_backend.output().count("Get /api/v1/subscribes")), before + 2);
    }

    // A channel link, copied from the feed's menu, opens the channel when clicked elsewhere: the
    // desktop starts the program with it, and that later start hands it to this client. A channel
    // not followed is said in a snackbar; a malformed link does nothing but log one line.
    void channelLinksOpenThroughALaterStart() {
        const auto startWith = [](const QString &link) {
            QProcess later;
            later.setProcessChannelMode(QProcess::MergedChannels);
            later.start(QStringLiteral(OVU_HOST_EXECUTABLE),
                        {QStringLiteral("--config"),
                         QStringLiteral(OVU_SOURCE_DIR "/config/ovu_notification_services.example.json"),
                         link});
            return later.waitForFinished(20000) && later.exitCode() == 0;
        };
        notifier().setActiveChannelID(1, 2);
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(1));
        QTRY_VERIFY(item(QStringLiteral("feedMenuButton")));
        tap(item(QStringLiteral("feedMenuButton")));
        QTRY_VERIFY(item(QStringLiteral("menuItem:คัดลอกลิงก์ของกลุ่มนี้")));
        tap(item(QStringLiteral("menuItem:คัดลอกลิงก์ของกลุ่มนี้")));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                     QStringLiteral("ovu-notification://channel/1?type=2"));
        const QString link = QGuiApplication::clipboard()->text();
        closeAllOverlays();
        feed().feedViewGetBack();
        QTRY_VERIFY(!notifier().activeChannelID());

        QVERIFY(startWith(link));
        QTRY_COMPARE_WITH_TIMEOUT(notifier().activeChannelID(), std::optional<qint64>(1), 10000);
        QTRY_VERIFY(item(QStringLiteral("feedBack")));
        feed().feedViewGetBack();
        QTRY_VERIFY(!notifier().activeChannelID());

        QVERIFY(startWith(QStringLiteral("ovu-notification://channel/987654?type=1")));
        QTRY_VERIFY_WITH_TIMEOUT(
            snackbarTexts().contains(QStringLiteral(
                "ไม่พบกลุ่มนี้ในรายการที่ติดตาม: ลิงก์นี้เปิดกลุ่มที่คุณยังไม่ได้ติดตาม ค้นหาและติดตามได้ที่หน้ากลุ่มข่าวสาร")),
            10000);
        QVERIFY(!notifier().activeChannelID());
        closeAllOverlays();

        LogCapture log;
        QVERIFY(startWith(QStringLiteral("ovu-notification://channel/1/../../2?type=2")));
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("not a channel link was ignored")), 1, 10000);
        QTest::qWait(500);
        QVERIFY(!notifier().activeChannelID());
        QCOMPARE(OverlayService::global().count(), 0);
    }

    // A follower count sent while the broker connection was down never comes: once the connection
    // is back, the open channel's header and the directory show the backend's count.
    void followerCountsAfterAGapInTheConnection() {
        constexpr qint64 kColleague = 4; // follows nothing of the probe channel's yet
        notifier().setActiveChannelID(kProbeChannel, 1);
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(kProbeChannel));
        const qint64 before = notifier().itemNotifierActive()->subscribeCount.value_or(0);
        ChannelController &channels = *Registry::global().find<ChannelController>();
        channels.publicDirectoryPages().loadNextPage(); // as the directory page asks
        QTRY_VERIFY_WITH_TIMEOUT(channels.publicDirectoryPages().hasItemList(), 10000);
        const auto directoryCount = [&] {
            for (const auto &c : channels.publicDirectoryPages().items())
                if (c->channelId == kProbeChannel)
                    return c->subscribeCount.value_or(-1);
            return qint64(-1);
        };
        QCOMPARE(directoryCount(), before);

        stompWebSocketDeactivateForeground();
        Q_EMIT stompForegroundClient().connectionLost(QStringLiteral("test")); // as a lost one says
        const auto followed = m_backend.call("POST", QStringLiteral("/subscribes"),
                                             QJsonObject{{QStringLiteral("googleUserId"), kColleague},
                                                         {QStringLiteral("channelId"), kProbeChannel},
                                                         {QStringLiteral("isWaitApprove"), false}},
                                             m_backend.session(kColleague));
        QCOMPARE(followed.status, 201);
        QTest::qWait(500); // the count goes out to the broker, and not to this client
        QCOMPARE(notifier().itemNotifierActive()->subscribeCount.value_or(0), before);

        stompWebSocketActivateForeground( // it connects again in the background, with the user's topics
            Preferences::global()
                ->getStringList(QLatin1String(Preferences::kTopics))
                .value_or(QStringList()));
        QTRY_VERIFY_WITH_TIMEOUT(stompForegroundClient().state() == StompClient::State::Connected, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(notifier().itemNotifierActive()->subscribeCount.value_or(0), before + 1,
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(directoryCount(), before + 1, 10000);
        QTRY_VERIFY(item(QStringLiteral("feedTitle"))
                        ->property("text")
                        .toString()
                        .endsWith(QStringLiteral(" (%1)").arg(before + 1)));
        feed().feedViewGetBack();
    }

    // A long feed builds only the rows in view, yet asks for its next page while a few notices are
    // still below the view: the reader scrolling down does not wait for it at the end.
    void aLongFeedAsksForItsNextPageAhead() {
        for (int i = 1; i <= 105; ++i)
            QCOMPARE(post(kProbeChannel, QStringLiteral("ข่าวเวรที่ %1").arg(i)), 201);
        notifier().setActiveChannelID(kProbeChannel, 1);
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(kProbeChannel));
        PagedList<Message> &pages = feed().messagePages();
        QTRY_COMPARE_WITH_TIMEOUT(pages.rowCount(), 100, 10000);
        QCOMPARE(pages.status(), PagedListModel::Ongoing);
        QQuickItem *list = item(QStringLiteral("feedList"));
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 92), Q_ARG(int, 1)); // Beginning
        QTest::qWait(50);
        // The page's last notice is not built; the next page comes all the same.
        QVERIFY(!item(QStringLiteral("feedItem:") + *pages.items().last()->id));
        QTRY_VERIFY_WITH_TIMEOUT(pages.rowCount() > 100, 10000);
        feed().feedViewGetBack();
    }

    // Hidden to the tray the window gives back what only drawing needs; notices go on meanwhile, and
    // shown again it draws the feed as it was, at the place the reader left it, with the counts that
    // came while it was hidden.
    void aHiddenWindowComesBackAsItWas() {
        notifier().setActiveChannelID(kProbeChannel, 1);
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(kProbeChannel));
        PagedList<Message> &pages = feed().messagePages();
        QTRY_VERIFY_WITH_TIMEOUT(pages.rowCount() >= 100, 10000);
        QQuickItem *list = item(QStringLiteral("feedList"));
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 40), Q_ARG(int, 1)); // Beginning
        QTRY_VERIFY(item(QStringLiteral("feedItem:") + *pages.items().at(40)->id));
        QTest::qWait(500); // pictures and avatars settle
        const qreal place = list->property("contentY").toReal();
        const QRect pane = list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).toRect();
        const QImage before = m_e2e.window->grabWindow().copy(pane);

        auto *residency = m_e2e.window->findChild<WindowResidency *>();
        QVERIFY(residency);
        residency->setReleaseAfterMs(300);
        QSignalSpy released(residency, &WindowResidency::released);
        m_e2e.window->close(); // to the tray
        QTRY_VERIFY(!m_e2e.window->isVisible());
        QTRY_COMPARE(released.size(), 1);

        // A notice while hidden raises its channel's count as ever.
        PagedList<Subscribe> &internal = NotifierControllerTestAccess::internalList(notifier());
        const auto last = internal.items().last();
        const qint64 channelId = *last->channelId;
        const qint64 unread = last->unreadCount.value_or(0);
        QCOMPARE(post(channelId, QStringLiteral("แจ้งระหว่างซ่อนหน้าต่าง")), 201);
        QTRY_COMPARE_WITH_TIMEOUT(last->unreadCount.value_or(0), unread + 1, 10000);

        bringWindowToFront(m_e2e.window); // the tray's "Show Window"
        QVERIFY(QTest::qWaitForWindowExposed(m_e2e.window));
        QCOMPARE(released.size(), 1); // shown: nothing more is given back
        QCOMPARE(item(QStringLiteral("feedList")), list);
        QCOMPARE(list->property("contentY").toReal(), place);
        QTRY_VERIFY(item(QStringLiteral("feedItem:") + *pages.items().at(40)->id));
        QTest::qWait(500);
        const QImage after = m_e2e.window->grabWindow().copy(pane);
        QCOMPARE(after.size(), before.size());
        qsizetype differing = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                differing += after.pixel(x, y) != before.pixel(x, y);
        QVERIFY2(
            differing * 100 <= qsizetype(after.width()) * after.height(),
            qPrintable(
                QStringLiteral("%1 of %2 pixels differ").arg(differing).arg(after.width() * after.height())));
        QTRY_VERIFY(channelRow(channelId));
        QQuickItem *badge = findVisibleItem(item(QStringLiteral("channelRow:%1").arg(channelId)),
                                            QStringLiteral("unreadBadge"));
        QVERIFY(badge);
        feed().feedViewGetBack();
    }

    // After a run with notices, the log file a user sends to IT holds the run's lines and none of
    // its secrets (the session token, the broker's passcode, the session cipher, the client secrets)
    // nor the text of its notices.
    void theLogFileHoldsNoSecret() {
        // What a person typed into a search box goes to the backend, not into the file.
        const auto listRequests = [this] { return int(m_backend.output().count("Get /api/v1/subscribes")); };
        const int requests = listRequests();
        notifier().setSearchText(QStringLiteral("Somchai Jaidee HN123456"));
        notifier().refreshBoth();
        QTRY_VERIFY_WITH_TIMEOUT(listRequests() >= requests + 2, 10000);
        notifier().setSearchText(QString());
        notifier().refreshBoth();
        QTRY_VERIFY_WITH_TIMEOUT(listRequests() >= requests + 4, 10000);
        logFile::flush();
        QFile file(logFile::currentPath());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(logFile::currentPath()));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("STOMP: Connected to STOMP"));
        // The notices of the run are there as their length only.
        QVERIFY(QString::fromUtf8(text).contains(
            QRegularExpression(QStringLiteral("STOMP: Content: \\[\\d+ chars withheld\\]"))));
        QVERIFY(!text.contains("ประชุมทีม"));
        QVERIFY(!text.contains("HN123456"));
        QVERIFY(!text.contains("Somchai"));
        const AppConfig &config = AppConfig::global();
        const QString jwt = token();
        QVERIFY(!jwt.isEmpty());
        const QList<std::pair<const char *, QString>> secrets{
            {"session token", jwt},
            {"broker passcode", config.brokerPasscode},
            {"cipher key", config.cipherKey},
            {"cipher iv", config.cipherIv},
            {"MOPH client secret", config.mophClientSecret},
            {"Provider ID secret key", config.providerIdSecretKey}};
        for (const auto &[name, secret] : secrets) {
            QVERIFY(!secret.isEmpty());
            QVERIFY2(!text.contains(secret.toUtf8()), name);
        }
    }
};

QTEST_MAIN(TestNotifierEndToEnd)
#include "tst_notifier_e2e.moc"
