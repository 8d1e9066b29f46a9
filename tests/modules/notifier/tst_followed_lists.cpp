// The followed lists and the feed against a small HTTP fixture that answers pages of a chosen size:
// page keys and numbers, the query order, the totals, the sections' expand states, the search pause,
// the reset request, and what an incoming notice does to the lists.

#include "../../common/log_capture.h"
#include "../../common/notifier_access.h"
#include "../../common/test_backend.h"
#include "../../common/test_support.h"

#include "core/cipher.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "core/thai_date.h"
#include "modules/feed/bindings/feed_binding.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/notifier/bindings/notifier_binding.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/bindings/sign_in_binding.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/desktop/tray_service.h"
#include "services/http/base_service_api.h"
#include "services/http/endpoint.h"
#include "services/overlay/overlay_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <ctime>

// Local time is Bangkok's (UTC+7) in this test, as on the users' machines.
static const bool kBangkok = [] {
    qputenv("TZ", "Asia/Bangkok");
    tzset();
    return true;
}();

namespace {

QByteArray subscribes(int count, int firstId, int total) {
    QJsonArray data;
    for (int i = 0; i < count; ++i)
        data.append(QJsonObject{{QStringLiteral("channelId"), firstId + i},
                                {QStringLiteral("channelName"), QStringLiteral("กลุ่ม %1").arg(firstId + i)},
                                {QStringLiteral("channelTypeId"), 1},
                                {QStringLiteral("unreadCount"), i % 3}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("total"), total}})
        .toJson();
}

// The channel's notices, newest first, as the backend pages them (pages of 100 by offset).
QByteArray messagePage(const QStringList &ids, int page) {
    QJsonArray data;
    for (qsizetype i = qsizetype(page - 1) * 100; i < qMin<qsizetype>(qsizetype(page) * 100, ids.size()); ++i)
        data.append(QJsonObject{{QStringLiteral("id"), ids[i]},
                                {QStringLiteral("content"), QStringLiteral("ข่าว")},
                                {QStringLiteral("channelId"), 5},
                                {QStringLiteral("channelTypeId"), 2}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("total"), ids.size()}})
        .toJson();
}

QStringList noticeIds(int count) {
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'));
    return ids;
}

int queryInt(const TestBackend::Seen &seen, const char *key) {
    return QUrlQuery(seen.query).queryItemValue(QLatin1String(key)).toInt();
}

std::shared_ptr<Subscribe> entry(qint64 channelId, qint64 typeId, std::optional<qint64> unread,
                                 const char *at) {
    auto s = std::make_shared<Subscribe>();
    s->channelId = channelId;
    s->channelTypeId = typeId;
    s->unreadCount = unread;
    s->createdAt = DateTime::parse(QLatin1String(at));
    return s;
}

Message notice(qint64 channelId, qint64 typeId, const char *id, const char *at) {
    Message m;
    m.id = QLatin1String(id);
    m.channelId = channelId;
    m.channelTypeId = typeId;
    m.content = QStringLiteral("ประกาศ");
    m.createdAt = DateTime::parse(QLatin1String(at));
    return m;
}

} // namespace

class TestFollowedLists : public QObject {
    Q_OBJECT

    TestBackend m_backend;
    QTemporaryDir m_dir;
    int m_publicFirstPage = 0; // entries the fixture answers for the first public page
    int m_status = 200;
    QStringList m_feed; // the open channel's notices on the backend, newest first
    const QString m_resetPath = QStringLiteral("/api/v1/reset-unread-message");

    NotifierController &notifier() { return *Registry::global().find<NotifierController>(); }
    FeedController &feed() { return *Registry::global().find<FeedController>(); }
    QList<TestBackend::Seen> subscribeRequests(int typeId) {
        QList<TestBackend::Seen> out;
        for (const auto &s : m_backend.seen(QStringLiteral("/api/v1/subscribes")))
            if (queryInt(s, "channelTypeId") == typeId)
                out << s;
        return out;
    }

    // Opens @p item and waits for the first page of its feed.
    void openAndLoadFeed(const std::shared_ptr<Subscribe> &item) {
        QVERIFY(awaitTask(this, [&]() -> QCoro::Task<bool> {
            co_await notifier().onTapNotifierChannel(item, 0);
            co_return true;
        }()));
        feed().messagePages().loadNextPage();
        QTRY_COMPARE(feed().messagePages().rowCount(), qMin<int>(int(m_feed.size()), 100));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(kBangkok);
        m_backend.on(QStringLiteral("/api/v1/subscribes"), [this](const QHttpServerRequest &request) {
            const QUrlQuery query(request.url());
            if (m_status != 200)
                return TestBackend::Reply{m_status, "{\"message\":\"down\"}", "application/json"};
            const int type = query.queryItemValue(QStringLiteral("channelTypeId")).toInt();
            const int page = query.queryItemValue(QStringLiteral("page")).toInt();
            if (!query.queryItemValue(QStringLiteral("search")).isEmpty())
                return TestBackend::json(subscribes(0, 0, 0)); // no channel matches a search
            const int count = type == 1 ? (page == 1 ? m_publicFirstPage : 3) : 2;
            return TestBackend::json(subscribes(count, type * 100 + (page - 1) * 10, 37));
        });
        m_backend.on(QStringLiteral("/api/v1/messages"), [this](const QHttpServerRequest &request) {
            const int page = QUrlQuery(request.url()).queryItemValue(QStringLiteral("page")).toInt();
            return TestBackend::json(messagePage(m_feed, page));
        });
        m_backend.on(QStringLiteral("/api/v1/reset-unread-message"),
                     [](const QHttpServerRequest &) { return TestBackend::json("{\"data\":{}}"); });
    }

    void init() {
        m_backend.releaseAll();
        Registry::global().clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_backend.requests.clear();
        m_status = 200;
        m_feed = noticeIds(100);
        AppConfig c = exampleConfig();
        c.backendScheme = QStringLiteral("http");
        c.backendHost = QStringLiteral("127.0.0.1");
        c.backendPort = m_backend.port();
        AppConfig::setGlobal(c);
        SessionCipher::setGlobal(SessionCipher(c.cipherKey, c.cipherIv));
        Preferences::setGlobal(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json"))));
        Registry &registry = Registry::global();
        registry.put(new Endpoint());
        registry.put(new BaseServiceApi());
        SignInBinding::dependencies();
        GoogleUser me;
        me.googleUserId = 7;
        registry.find<SignInController>()->setUser(me);
        Registry::RouteScope scope(registry, QStringLiteral("/home"));
        NotifierBinding::dependencies();
        FeedBinding::dependencies();
    }

    // The page key is the number of entries loaded; a page of ten goes on at key 10 (page 2), a shorter
    // page ends the list, an empty first page ends it and closes the section.
    void followedPaging_data() {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("nextKey"); // -1: no next page
        QTest::addColumn<bool>("expanded");
        QTest::newRow("exactly ten") << 10 << int(PagedListModel::Ongoing) << 10 << true;
        QTest::newRow("nine") << 9 << int(PagedListModel::Completed) << -1 << true;
        QTest::newRow("empty") << 0 << int(PagedListModel::Empty) << -1 << false;
    }
    void followedPaging() {
        QFETCH(int, firstPage);
        QFETCH(int, status);
        QFETCH(int, nextKey);
        QFETCH(bool, expanded);
        m_publicFirstPage = firstPage;
        PagedList<Subscribe> &list = NotifierControllerTestAccess::publicList(notifier());
        list.loadNextPage();
        QTRY_COMPARE(int(list.status()), status);
        QCOMPARE(list.nextPageKey().value_or(-1), nextKey);
        QCOMPARE(notifier().publicSectionExpanded(), expanded);
        QCOMPARE(notifier().totalCountPublicChannel(), std::optional<qint64>(37));
        const auto seen = subscribeRequests(1);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().query,
                 QStringLiteral("googleUserId=7&channelTypeId=1&page=1&pageSize=10&search="));
        if (nextKey < 0)
            return;
        list.loadNextPage();
        QTRY_COMPARE(subscribeRequests(1).size(), 2);
        QCOMPARE(queryInt(subscribeRequests(1).last(), "page"), 2);
        QTRY_COMPARE(list.rowCount(), 13);
        QCOMPARE(int(list.status()), int(PagedListModel::Completed));
    }

    // A failed page shows the list's error; the section closes and the totals keep their values.
    void failedPageKeepsTotals() {
        m_publicFirstPage = 4;
        PagedList<Subscribe> &list = NotifierControllerTestAccess::publicList(notifier());
        list.loadNextPage();
        QTRY_COMPARE(int(list.status()), int(PagedListModel::Completed));
        m_status = 500;
        list.refresh();
        // The backend client shows its error dialog and goes on once it is closed.
        QTRY_COMPARE(OverlayService::global().count(), 1);
        OverlayService::global().closeTopmost();
        QTRY_COMPARE(int(list.status()), int(PagedListModel::FirstPageError));
        QVERIFY(!list.error().isEmpty());
        QCOMPARE(notifier().totalCountPublicChannel(), std::optional<qint64>(37));
        QVERIFY(!notifier().publicSectionExpanded());
    }

    // One hundred notices go on at page 2; the empty page 2 ends the feed.
    void feedPaging() {
        NotifierControllerTestAccess::setActiveChannelId(notifier(), 5);
        PagedList<Message> &list = feed().messagePages();
        list.loadNextPage();
        QTRY_COMPARE(list.rowCount(), 100);
        QCOMPARE(list.nextPageKey(), std::optional<int>(100));
        list.loadNextPage();
        QTRY_COMPARE(int(list.status()), int(PagedListModel::Completed));
        const auto seen = m_backend.seen(QStringLiteral("/api/v1/messages"));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.last().query, QStringLiteral("userId=7&channelId=5&page=2&pageSize=100&search="));
    }

    void feedWaitsForAChannel() {
        PagedList<Message> &list = feed().messagePages();
        list.loadNextPage();
        QTest::qWait(200);
        QVERIFY(m_backend.seen(QStringLiteral("/api/v1/messages")).isEmpty());
        QCOMPARE(int(list.status()), int(PagedListModel::LoadingFirstPage));
    }

    // Typing five characters within the pause reloads each list once, with the whole text.
    void searchPause() {
        m_publicFirstPage = 2;
        NotifierControllerTestAccess::publicList(notifier()).loadNextPage();
        NotifierControllerTestAccess::internalList(notifier()).loadNextPage();
        QTRY_COMPARE(m_backend.seen(QStringLiteral("/api/v1/subscribes")).size(), 2);
        QString text;
        for (const QString &letter : {QStringLiteral("ก"), QStringLiteral("ล"), QStringLiteral("ุ"),
                                      QStringLiteral("่"), QStringLiteral("ม")}) {
            text += letter;
            notifier().setSearchText(text);
            notifier().onSearchBox();
            QTest::qWait(100);
        }
        QCOMPARE(m_backend.seen(QStringLiteral("/api/v1/subscribes")).size(), 2); // nothing yet
        QTRY_COMPARE(m_backend.seen(QStringLiteral("/api/v1/subscribes")).size(), 4);
        QTest::qWait(700);
        QCOMPARE(subscribeRequests(1).size(), 2);
        QCOMPARE(subscribeRequests(2).size(), 2);
        QCOMPARE(QUrlQuery(subscribeRequests(1).last().query).queryItemValue(QStringLiteral("search")), text);

        // The feed likewise.
        NotifierControllerTestAccess::setActiveChannelId(notifier(), 5);
        feed().messagePages().loadNextPage();
        QTRY_COMPARE(m_backend.seen(QStringLiteral("/api/v1/messages")).size(), 1);
        for (const QString &t : {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc")}) {
            feed().setSearchText(t);
            feed().onSearchBox();
            QTest::qWait(60);
        }
        QTRY_COMPARE(m_backend.seen(QStringLiteral("/api/v1/messages")).size(), 2);
        QTest::qWait(700);
        QCOMPARE(m_backend.seen(QStringLiteral("/api/v1/messages")).size(), 2);
        QCOMPARE(QUrlQuery(m_backend.seen(QStringLiteral("/api/v1/messages")).last().query)
                     .queryItemValue(QStringLiteral("search")),
                 QStringLiteral("abc"));
    }

    // The reset names the channel and the user in the address and the notice in an ordered body.
    void resetRequest() {
        auto item = entry(5, 2, 4, "2025-01-05T02:07:00Z");
        NotifierControllerTestAccess::internalList(notifier()).setItemList({item});
        QVERIFY(awaitTask(this, [&]() -> QCoro::Task<bool> {
            co_await notifier().onTapNotifierChannel(item, 0);
            co_return true;
        }()));
        Message newest = notice(5, 2, "m9", "2025-01-05T03:00:00Z");
        newest.content = QStringLiteral("ล่าสุด");
        QVERIFY(awaitTask(this, [&]() -> QCoro::Task<bool> {
            co_await notifier().resetUnreadMessage(newest);
            co_return true;
        }()));
        const auto seen = m_backend.seen(QStringLiteral("/api/v1/reset-unread-message"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().method, QByteArray("PATCH"));
        QCOMPARE(seen.first().query, QStringLiteral("channelId=5&googleUserId=7"));
        QCOMPARE(
            seen.first().body,
            QStringLiteral("{\"lastMessageId\":\"m9\",\"lastMessageContent\":\"ล่าสุด\",\"unreadCount\":0}")
                .toUtf8());
        QCOMPARE(item->unreadCount, std::optional<qint64>(0));
        QCOMPARE(item->lastReadMessageId, std::optional<QString>(QStringLiteral("m9")));
    }

    // Leaving a channel whose feed a search filters reports the channel's newest notice, which its
    // row showed, not the older first notice of the search: the position read never moves back.
    void theReadPositionNeverMovesBack() {
        auto item = entry(5, 2, 4, "2025-01-05T03:00:00Z");
        item->lastMessageId = QStringLiteral("m9");
        item->lastMessageContent = QStringLiteral("ล่าสุด");
        NotifierControllerTestAccess::internalList(notifier()).setItemList({item});
        QVERIFY(awaitTask(this, [&]() -> QCoro::Task<bool> {
            co_await notifier().onTapNotifierChannel(item, 0);
            co_return true;
        }()));
        Message found = notice(5, 2, "m3", "2025-01-02T00:00:00Z"); // the search's first notice
        found.content = QStringLiteral("เก่า");
        QVERIFY(awaitTask(this, [&]() -> QCoro::Task<bool> {
            co_await notifier().resetUnreadMessage(found);
            co_return true;
        }()));
        const auto seen = m_backend.seen(QStringLiteral("/api/v1/reset-unread-message"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(
            seen.first().body,
            QStringLiteral("{\"lastMessageId\":\"m9\",\"lastMessageContent\":\"ล่าสุด\",\"unreadCount\":0}")
                .toUtf8());
        QCOMPARE(item->lastReadMessageId, std::optional<QString>(QStringLiteral("m9")));
        QCOMPARE(item->lastMessageId, std::optional<QString>(QStringLiteral("m9")));
    }

    // Notices raise the count of a channel that is not open, move it to the top, and leave the open
    // channel's count alone; a type-2 notice is looked up in the internal list only.
    void incomingNotices() {
        auto a = entry(1, 2, std::nullopt, "2025-01-01T00:00:00Z");
        auto b = entry(2, 2, 3, "2025-01-03T00:00:00Z");
        auto open = entry(3, 2, 0, "2025-01-02T00:00:00Z");
        auto publicTwin = entry(1, 1, 0, "2025-01-01T00:00:00Z");
        NotifierControllerTestAccess::internalList(notifier()).setItemList({b, open, a});
        NotifierControllerTestAccess::publicList(notifier()).setItemList({publicTwin});
        NotifierControllerTestAccess::setActiveChannelId(notifier(), 3);

        // The row moves; the list is not rebuilt.
        QSignalSpy resets(&notifier().internalChannelPages(), &QAbstractItemModel::modelReset);
        QSignalSpy moves(&notifier().internalChannelPages(), &QAbstractItemModel::rowsMoved);
        for (const char *id : {"n1", "n2"})
            QCOMPARE(awaitTask(this, notifier().updateUnreadCount(notice(1, 2, id, "2025-01-04T00:00:00Z"))),
                     std::optional<std::optional<qint64>>(id[1] == '1' ? 1 : 2));
        QCOMPARE(notifier().internalChannelPages().items().first(), a);
        QCOMPARE(a->unreadCount, std::optional<qint64>(2));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(moves.count(), 1); // the second notice finds it at the top already
        QCOMPARE(publicTwin->unreadCount, std::optional<qint64>(0));

        QCOMPARE(awaitTask(this, notifier().updateUnreadCount(notice(3, 2, "n3", "2025-01-05T00:00:00Z"))),
                 std::optional<std::optional<qint64>>(0));
        QCOMPARE(notifier().internalChannelPages().items().first(), open);
        QCOMPARE(open->lastMessageId, std::optional<QString>(QStringLiteral("n3")));
    }

    // The tray counts what is followed: a search that filters the lists changes nothing there, and a
    // notice on a channel the search hides still raises it.
    void theTrayCountsWhatIsFollowed() {
        NotifierControllerTestAccess::internalList(notifier())
            .setItemList({entry(1, 2, 2, "2025-01-03T00:00:00Z"), entry(2, 2, 3, "2025-01-02T00:00:00Z")});
        NotifierControllerTestAccess::publicList(notifier())
            .setItemList({entry(3, 1, 1, "2025-01-01T00:00:00Z")});
        QCOMPARE(TrayService::global().unreadCount(), 6);
        notifier().setSearchText(QStringLiteral("Infection"));
        notifier().refreshBoth(); // the fixture matches no channel
        NotifierControllerTestAccess::internalList(notifier()).loadNextPage();
        NotifierControllerTestAccess::publicList(notifier()).loadNextPage();
        QTRY_VERIFY(notifier().internalChannelPages().hasItemList() &&
                    notifier().internalChannelPages().items().isEmpty() &&
                    notifier().publicChannelPages().hasItemList());
        QTRY_COMPARE(subscribeRequests(1).size(), 1);
        QCOMPARE(TrayService::global().unreadCount(), 6);
        (void)awaitTask(this, notifier().updateUnreadCount(notice(2, 2, "n9", "2025-01-04T00:00:00Z")));
        QCOMPARE(TrayService::global().unreadCount(), 7);
        notifier().setSearchText(QString());
        NotifierControllerTestAccess::internalList(notifier())
            .setItemList({entry(1, 2, 0, "2025-01-03T00:00:00Z")});
        NotifierControllerTestAccess::publicList(notifier()).setItemList({});
        QCOMPARE(TrayService::global().unreadCount(), 0); // without a search the lists are the truth
    }

    // A muted channel counts in its row only: the tray's total leaves it out (and takes it back when
    // it is heard again), the next-unread key passes it by; its level survives the lists' reloads.
    void mutedChannelsCountInTheirRowsOnly() {
        NotifierControllerTestAccess::internalList(notifier())
            .setItemList({entry(1, 2, 2, "2025-01-03T00:00:00Z"), entry(2, 2, 3, "2025-01-02T00:00:00Z")});
        NotifierControllerTestAccess::publicList(notifier())
            .setItemList({entry(3, 1, 1, "2025-01-01T00:00:00Z")});
        QCOMPARE(TrayService::global().unreadCount(), 6);
        QSignalSpy levels(&notifier(), &NotifierController::channelLevelsChanged);
        QVERIFY(notifier().setChannelLevel(2, QStringLiteral("muted")));
        QVERIFY(!notifier().setChannelLevel(1, QStringLiteral("loud"))); // not a level: nothing changes
        QCOMPARE(levels.size(), 1);
        QCOMPARE(notifier().channelLevel(2), QStringLiteral("muted"));
        QCOMPARE(notifier().channelLevel(1), QStringLiteral("all"));
        QCOMPARE(TrayService::global().unreadCount(), 3);
        (void)awaitTask(this, notifier().updateUnreadCount(notice(2, 2, "n9", "2025-01-04T00:00:00Z")));
        QCOMPARE(notifier().internalChannelPages().items().first()->unreadCount, std::optional<qint64>(4));
        QCOMPARE(TrayService::global().unreadCount(), 3);
        // The next unread channel is 1, then 3: never the muted 2, however many it holds.
        QVERIFY(notifier().openNextUnreadChannel());
        QCOMPARE(notifier().activeChannelID(), std::optional<qint64>(1));
        QVERIFY(notifier().openNextUnreadChannel());
        QCOMPARE(notifier().activeChannelID(), std::optional<qint64>(3));
        QVERIFY(!notifier().openNextUnreadChannel() || notifier().activeChannelID() != 2);
        // Heard again (urgent): its count is back in the total, which is every row's count.
        QVERIFY(notifier().setChannelLevel(2, QStringLiteral("urgent")));
        qint64 rows = 0;
        for (const auto *list : {&notifier().internalChannelPages(), &notifier().publicChannelPages()})
            for (const auto &item : list->items())
                rows += item->unreadCount.value_or(0);
        QVERIFY(rows >= 4);
        QCOMPARE(TrayService::global().unreadCount(), rows);
        QVERIFY(notifier().setChannelLevel(2, QStringLiteral("all")));
    }

    // The author of a notice has read it: it becomes his channel's preview, not an unread one.
    void ownNoticeIsNotUnread() {
        auto channel = entry(1, 2, 2, "2025-01-03T00:00:00Z");
        NotifierControllerTestAccess::internalList(notifier())
            .setItemList({entry(2, 2, 0, "2025-01-04T00:00:00Z"), channel});
        NotifierControllerTestAccess::setActiveChannelId(notifier(), std::nullopt);
        Message mine = notice(1, 2, "n1", "2025-01-05T00:00:00Z");
        mine.sender = 7; // the signed-in user
        QCOMPARE(awaitTask(this, notifier().updateUnreadCount(mine)),
                 std::optional<std::optional<qint64>>(2));
        QCOMPARE(notifier().internalChannelPages().items().first(), channel);
        QCOMPARE(channel->lastMessageId, std::optional<QString>(QStringLiteral("n1")));
        Message theirs = notice(1, 2, "n2", "2025-01-05T00:01:00Z");
        theirs.sender = 8;
        QCOMPARE(awaitTask(this, notifier().updateUnreadCount(theirs)),
                 std::optional<std::optional<qint64>>(3));
    }

    // A reload brings the backend's count of the channel the user is reading (the read report goes
    // when he leaves it): the open channel shows no badge all the same.
    void theOpenChannelShowsNoBadgeAfterAReload() {
        m_publicFirstPage = 3; // channels 100 (0 unread), 101 (1), 102 (2)
        NotifierControllerTestAccess::publicList(notifier()).loadNextPage();
        QTRY_COMPARE(notifier().publicChannelPages().rowCount(), 3);
        openAndLoadFeed(notifier().publicChannelPages().items().at(2));
        QCOMPARE(notifier().activeChannelID(), std::optional<qint64>(102));
        const std::optional<QString> lastRead = notifier().activeLastReadMessageId();
        NotifierControllerTestAccess::publicList(notifier()).refresh();
        NotifierControllerTestAccess::publicList(notifier()).loadNextPage();
        QTRY_COMPARE(subscribeRequests(1).size(), 2);
        QTRY_COMPARE(notifier().publicChannelPages().rowCount(), 3);
        for (const auto &s : notifier().publicChannelPages().items())
            QCOMPARE(s->unreadCount, std::optional<qint64>(*s->channelId == 102 ? 0 : *s->channelId - 100));
        QCOMPARE(notifier().activeLastReadMessageId(), lastRead); // the feed keeps its unread markers
    }

    // While the pointer is over the list no row moves under it; the order catches up when the pointer
    // leaves, or when it rests.
    void rowsWaitUnderThePointer_data() {
        QTest::addColumn<bool>("leaves");   // otherwise it rests
        QTest::addColumn<bool>("reported"); // while it rests, the view reports it where it stands
        QTest::newRow("pointer leaves") << true << false;
        QTest::newRow("pointer rests") << false << false;
        // Rows changing under a resting pointer make the view report it again at the same place, as
        // often as every frame: that is no movement, and the order still catches up.
        QTest::newRow("pointer rests, reported again and again") << false << true;
    }
    void rowsWaitUnderThePointer() {
        QFETCH(bool, leaves);
        QFETCH(bool, reported);
        auto top = entry(1, 2, 0, "2025-01-03T00:00:00Z");
        auto bottom = entry(2, 2, 0, "2025-01-02T00:00:00Z");
        NotifierControllerTestAccess::internalList(notifier()).setItemList({top, bottom});
        NotifierControllerTestAccess::setActiveChannelId(notifier(), std::nullopt);
        notifier().setPointerOverList(true);
        QVERIFY(notifier().orderHeld());
        (void)awaitTask(this, notifier().updateUnreadCount(notice(2, 2, "n1", "2025-01-04T00:00:00Z")));
        QCOMPARE(notifier().internalChannelPages().items(), (QList<std::shared_ptr<Subscribe>>{top, bottom}));
        QCOMPARE(bottom->unreadCount, std::optional<qint64>(1)); // the count changes in place
        notifier().pointerMovedOverList({10, 10});
        QTimer again;
        connect(&again, &QTimer::timeout, this, [this] { notifier().pointerMovedOverList({10, 10}); });
        if (reported)
            again.start(16);
        if (leaves) {
            notifier().setPointerOverList(false);
            QCOMPARE(notifier().internalChannelPages().items(),
                     (QList<std::shared_ptr<Subscribe>>{bottom, top}));
        } else {
            QTest::qWait(NotifierController::kStillMs / 2);
            QCOMPARE(notifier().internalChannelPages().items().first(), top);
            QTRY_COMPARE_WITH_TIMEOUT(notifier().internalChannelPages().items().first(), bottom,
                                      NotifierController::kStillMs * 2);
            QVERIFY(!notifier().orderHeld());
            notifier().setPointerOverList(false);
        }
    }

    // A notice puts its channel where sorting the list newest first (a stable sort) would: found
    // in one pass and moved as one row while the other channels are in order, the list sorted anew
    // when they are not.
    void aNoticePlacesItsChannelAsASortWould_data() {
        QTest::addColumn<QString>("list"); // channel@hour of its last notice (no hour: no time)
        QTest::addColumn<qint64>("channel");
        QTest::addColumn<QString>("hour"); // of the notice
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("moves");
        QTest::addColumn<bool>("sortedAnew");
        QTest::newRow("to the top") << "1@05,2@04,3@03" << qint64(3) << "06"
                                    << "3,1,2" << 1 << false;
        QTest::newRow("at the top already") << "1@05,2@04" << qint64(1) << "06"
                                            << "1,2" << 0 << false;
        QTest::newRow("an older notice moves it down") << "1@05,2@04,3@03" << qint64(1) << "01"
                                                       << "2,3,1" << 1 << false;
        QTest::newRow("a tie stays after the one it followed") << "1@05,2@04,3@03" << qint64(3) << "04"
                                                               << "1,2,3" << 0 << false;
        QTest::newRow("a tie stays before the ones it led") << "1@05,2@04,3@04" << qint64(1) << "04"
                                                            << "1,2,3" << 0 << false;
        QTest::newRow("channels without a time stay last") << "1@05,2@,3@04" << qint64(3) << "06"
                                                           << "3,1,2" << 1 << false;
        QTest::newRow("the others out of order") << "1@03,2@05,3@04" << qint64(3) << "06"
                                                 << "3,2,1" << 0 << true;
    }
    void aNoticePlacesItsChannelAsASortWould() {
        QFETCH(QString, list);
        QFETCH(qint64, channel);
        QFETCH(QString, hour);
        QFETCH(QString, order);
        QFETCH(int, moves);
        QFETCH(bool, sortedAnew);
        const auto time = [](const QString &h) { return ("2025-01-01T" + h + ":00:00Z").toLatin1(); };
        QList<std::shared_ptr<Subscribe>> entries;
        for (const QString &part : list.split(QLatin1Char(','))) {
            const QStringList idAndHour = part.split(QLatin1Char('@'));
            const QByteArray at = idAndHour.at(1).isEmpty() ? QByteArray() : time(idAndHour.at(1));
            entries << entry(idAndHour.at(0).toLongLong(), 2, 0, at.constData());
            QCOMPARE(entries.last()->createdAt.has_value(), !idAndHour.at(1).isEmpty());
        }
        NotifierControllerTestAccess::setActiveChannelId(notifier(), std::nullopt);
        NotifierControllerTestAccess::internalList(notifier()).setItemList(entries);
        QSignalSpy resets(&notifier().internalChannelPages(), &QAbstractItemModel::modelReset);
        QSignalSpy moved(&notifier().internalChannelPages(), &QAbstractItemModel::rowsMoved);
        QCOMPARE(
            awaitTask(this, notifier().updateUnreadCount(notice(channel, 2, "n", time(hour).constData()))),
            std::optional<std::optional<qint64>>(1));
        QStringList shown;
        for (const auto &s : notifier().internalChannelPages().items())
            shown << QString::number(*s->channelId);
        QCOMPARE(shown.join(QLatin1Char(',')), order);
        QCOMPARE(resets.count() > 0, sortedAnew);
        QCOMPARE(moved.count(), moves);
    }

    // Opens asked for while the channel being left is still being reported: that channel is reported
    // once, and the last open asked for is the one that happens.
    void quickOpensReportOnceAndTheLastWins() {
        auto left = entry(5, 2, 0, "2025-01-01T00:00:00Z");
        auto skipped = entry(6, 2, 3, "2025-01-02T00:00:00Z");
        auto wanted = entry(7, 1, 4, "2025-01-03T00:00:00Z");
        NotifierControllerTestAccess::internalList(notifier()).setItemList({skipped, left});
        NotifierControllerTestAccess::publicList(notifier()).setItemList({wanted});
        openAndLoadFeed(left);

        m_backend.hold(m_resetPath);
        QSignalSpy opened(&notifier(), &NotifierController::channelOpened);
        notifier().tapChannel(6);
        notifier().tapChannel(7); // by id, in whichever list it is
        QTRY_COMPARE(m_backend.waiting(m_resetPath), 1);
        QCOMPARE(notifier().activeChannelID(), std::optional<qint64>(5)); // settled first
        m_backend.release(m_resetPath);
        QTRY_COMPARE(notifier().activeChannelID(), std::optional<qint64>(7));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(skipped->unreadCount, std::optional<qint64>(3));
        QCOMPARE(wanted->unreadCount, std::optional<qint64>(0));
        const auto resets = m_backend.seen(m_resetPath);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(resets.first().query, QStringLiteral("channelId=5&googleUserId=7"));
    }

    // The badge of the channel being left goes at once; the report's late answer leaves the count
    // and preview that a newer notice set meanwhile.
    void aLateReadReportKeepsANewerNotice() {
        auto left = entry(5, 2, 2, "2025-01-01T00:00:00Z");
        NotifierControllerTestAccess::internalList(notifier()).setItemList({left});
        openAndLoadFeed(left);
        m_backend.hold(m_resetPath);
        feed().feedViewGetBack();
        QCOMPARE(left->unreadCount, std::optional<qint64>(0));
        QCOMPARE(left->lastReadMessageId, std::optional<QString>(QStringLiteral("m0000")));
        QTRY_COMPARE(m_backend.waiting(m_resetPath), 1);

        Message newer = notice(5, 2, "n1", "2026-01-01T00:00:00Z");
        newer.content = QStringLiteral("ใหม่กว่า");
        QCOMPARE(awaitTask(this, notifier().updateUnreadCount(newer)),
                 std::optional<std::optional<qint64>>(1));
        LogCapture log;
        m_backend.release(m_resetPath);
        QTRY_COMPARE(log.count(QStringLiteral("subscription: 5")), 1); // the answer was handled
        QCOMPARE(left->unreadCount, std::optional<qint64>(1));
        QCOMPARE(left->lastMessageId, std::optional<QString>(QStringLiteral("n1")));
        QCOMPARE(left->lastMessageContent, std::optional<QString>(QStringLiteral("ใหม่กว่า")));
    }

    // Rows are unique by notice id: a live notice that the first page also brings, and the backend's
    // later page that a live notice shifted by one, add no second row.
    void liveNoticesAndPagesMerge() {
        auto open = entry(5, 2, 0, "2025-01-01T00:00:00Z");
        NotifierControllerTestAccess::internalList(notifier()).setItemList({open});
        m_feed = noticeIds(150);
        m_feed.prepend(QStringLiteral("live-1")); // stored by the backend before the page is read
        m_backend.hold(QStringLiteral("/api/v1/messages"));
        QVERIFY(awaitTask(this, [&]() -> QCoro::Task<bool> {
            co_await notifier().onTapNotifierChannel(open, 0);
            co_return true;
        }()));
        PagedList<Message> &list = feed().messagePages();
        list.loadNextPage();
        QTRY_COMPARE(m_backend.waiting(QStringLiteral("/api/v1/messages")), 1);
        Message live = notice(5, 2, "live-1", "2026-01-01T00:00:00Z");
        QVERIFY(list.insert(0, std::make_shared<Message>(live))); // over the broker, before the page
        m_backend.releaseAll();
        QTRY_COMPARE(list.rowCount(), 100);
        QVERIFY(!list.insert(0, std::make_shared<Message>(live))); // the same notice again
        m_feed.prepend(QStringLiteral("live-2"));
        QVERIFY(list.insert(0, std::make_shared<Message>(notice(5, 2, "live-2", "2026-01-02T00:00:00Z"))));
        list.loadNextPage();
        QTRY_COMPARE(int(list.status()), int(PagedListModel::Completed));
        QSet<QString> ids;
        for (const auto &m : list.items())
            ids.insert(m->id.value_or(QString()));
        QCOMPARE(ids.size(), list.rowCount());
        QCOMPARE(list.rowCount(), m_feed.size());
    }

    // The total and the section's state come from the answer the list keeps: an older answer that
    // arrives after a newer search's answer changes neither.
    void aStaleAnswerLeavesTotalsAndSections() {
        m_publicFirstPage = 4;
        const QString path = QStringLiteral("/api/v1/subscribes");
        m_backend.hold(path);
        PagedList<Subscribe> &list = NotifierControllerTestAccess::publicList(notifier());
        list.loadNextPage();
        QTRY_COMPARE(m_backend.waiting(path), 1);
        notifier().setSearchText(QStringLiteral("ไม่มี"));
        list.refresh();
        QTRY_COMPARE(m_backend.waiting(path), 2);
        m_backend.release(path, 1); // the search's answer: nothing found
        QTRY_COMPARE(int(list.status()), int(PagedListModel::Empty));
        QCOMPARE(notifier().totalCountPublicChannel(), std::optional<qint64>(0));
        QVERIFY(!notifier().publicSectionExpanded());
        m_backend.release(path, 0); // the first answer, now stale
        QTest::qWait(300);
        QCOMPARE(int(list.status()), int(PagedListModel::Empty));
        QCOMPARE(notifier().totalCountPublicChannel(), std::optional<qint64>(0));
        QVERIFY(!notifier().publicSectionExpanded());
    }

    // Leaving the home screen reports the open channel read: the feed closes before the followed
    // channels it reports through.
    void closingHomeReportsTheOpenChannel() {
        auto open = entry(5, 2, 1, "2025-01-01T00:00:00Z");
        NotifierControllerTestAccess::internalList(notifier()).setItemList({open});
        openAndLoadFeed(open);
        Registry::global().removeRoute(QStringLiteral("/home"));
        QTRY_COMPARE(m_backend.seen(m_resetPath).size(), 1);
        QCOMPARE(m_backend.seen(m_resetPath).first().query, QStringLiteral("channelId=5&googleUserId=7"));
    }

    void newMessageMarker_data() {
        QTest::addColumn<QString>("lastRead"); // null: the channel had none
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<bool>("shown");
        QTest::newRow("newer") << QStringLiteral("6760a1b2000000000000000a")
                               << QStringLiteral("6760a1b2000000000000000b") << true;
        QTest::newRow("same") << QStringLiteral("6760a1b2000000000000000a")
                              << QStringLiteral("6760a1b2000000000000000a") << false;
        QTest::newRow("older") << QStringLiteral("6760a1b2000000000000000a")
                               << QStringLiteral("6760a1b20000000000000009") << false;
        QTest::newRow("text, not number") << QStringLiteral("9") << QStringLiteral("10") << false;
        QTest::newRow("nothing read") << QString() << QStringLiteral("6760a1b2000000000000000b") << false;
    }
    void newMessageMarker() {
        QFETCH(QString, lastRead);
        QFETCH(QString, messageId);
        QFETCH(bool, shown);
        auto item = entry(9, 1, 0, "2025-01-05T02:07:00Z");
        if (!lastRead.isNull())
            item->lastReadMessageId = lastRead;
        NotifierControllerTestAccess::publicList(notifier()).setItemList({item});
        QVERIFY(awaitTask(this, [&]() -> QCoro::Task<bool> {
            co_await notifier().onTapNotifierChannel(item, 0);
            co_return true;
        }()));
        QCOMPARE(notifier().isToShowNewMessageWidget(messageId), shown);
    }

    void thaiDates() {
        QCOMPARE(formatThaiDate(QStringLiteral("2025-01-05T02:07:00Z")),
                 QStringLiteral("5 ม.ค. 2568 • 9.07 น."));
        QCOMPARE(formatThaiDateShowOnlyDate(QStringLiteral("2025-01-05T02:07:00Z")),
                 QStringLiteral("5 ม.ค. 2568"));
        QCOMPARE(formatThaiDate(QStringLiteral("2024-12-31T17:00:00Z")),
                 QStringLiteral("1 ม.ค. 2568 • 0.00 น."));
        QCOMPARE(formatThaiDate(QStringLiteral("not a date")), QString());
    }

    void dateChips_data() {
        QTest::addColumn<QString>("first");  // newest first: item i
        QTest::addColumn<QString>("second"); // item i + 1
        QTest::addColumn<bool>("chip");
        // 00:01 and 23:59 Bangkok time on neighbouring days.
        QTest::newRow("day changes at midnight") << "2025-03-02T17:01:00Z"
                                                 << "2025-03-02T16:59:00Z" << true;
        QTest::newRow("same local day") << "2025-03-02T16:59:00Z"
                                        << "2025-03-02T01:00:00Z" << false;
        QTest::newRow("same UTC day, next local day") << "2025-03-02T23:00:00Z"
                                                      << "2025-03-02T10:00:00Z" << true;
        QTest::newRow("older first") << "2025-03-01T10:00:00Z"
                                     << "2025-03-03T10:00:00Z" << false;
        QTest::newRow("missing") << "2025-03-03T10:00:00Z"
                                 << "" << false;
    }
    void dateChips() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, chip);
        QCOMPARE(isToShowDateFeedWidget(DateTime::parse(first), DateTime::parse(second)), chip);

        // The feed's rows read the day of their date chip as a role: below the first notice only.
        const auto notice = [](const QString &id, const QString &at) {
            auto m = std::make_shared<Message>();
            m->id = id;
            m->createdAt = DateTime::parse(at);
            return m;
        };
        PagedList<Message> &pages = feed().messagePages();
        pages.setItemList({notice(QStringLiteral("2"), first), notice(QStringLiteral("1"), second)});
        const int role = int(pages.roleNames().key("dayBelow", -1));
        QCOMPARE(role, int(PagedListModel::NeighbourRole));
        QCOMPARE(pages.index(0).data(role).toString(), chip ? formatThaiDateShowOnlyDate(second) : QString());
        QCOMPARE(pages.index(1).data(role).toString(), QString());
    }
};

QTEST_MAIN(TestFollowedLists)
#include "tst_followed_lists.moc"
