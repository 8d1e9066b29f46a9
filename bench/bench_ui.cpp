// The screens under load, measured against a baseline in the same program:
//   bench_ui frames   1,000 notices a second for 3 s into the followed-channel screen and the open
//                     feed: the longest frame and the longest stall of the event loop (a 2 ms beat)
//   bench_ui memory   resident memory with 100 followed channels and 1,000 notices on screen
//   bench_ui idle     frames of an empty window asked for a frame every millisecond (their baseline)
//   bench_ui empty    resident memory of an empty Qt Quick window (the baseline)
//   bench_ui controls resident memory of a window of a few Qt Quick Controls (what any screen made of
//                     them starts from, for comparison)
//   bench_ui inbox    the alert inbox opened on 10,000 stored alerts with their avatar pictures (from
//                     a stand-in avatar service): time to the first complete screen against reading the
//                     store, memory against the window before it, rows built, pictures fetched,
//                     scrolled end to end, and the time to leave it
//   bench_ui session  stores the session of a person of the reference backend (OVU_TEST_DEVSERVER_URL)
//                     where the client restores it, with the configuration named by OVU_CONFIG: the
//                     start benchmark then starts the client signed in
// BENCH_SCREENS=x|n|f|nf chooses which screens are shown (default nf) to see where the time goes;
// BENCH_CHANNELS the number of followed channels (default 100), for the growth table.
// Run through bench/run.sh, which prints the ratios.
#include "avatar_server.h"
#include "baseline_windows.h"
#include "client_session.h"
#include "core/app_config.h"
#include "core/cipher.h"
#include "core/preferences.h"
#include "core/qml_engine.h"
#include "core/registry.h"
#include "modules/alert/bindings/alert_binding.h"
#include "modules/alert/controllers/alert_controller.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/bindings/sign_in_binding.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "notifier_access.h"
#include "realtime/stomp_dispatch.h"
#include "resident_memory.h"
#include "services/alert_store/alert_box.h"
#include "services/desktop/tray_service.h"
#include "services/desktop/window_residency.h"
#include "services/http/base_service_api.h"
#include "services/http/endpoint.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

QString noticeId(int n) {
    return QStringLiteral("7%1").arg(n, 23, 10, QLatin1Char('0'));
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

/// Notice @p n of a burst: each one newer than the one before and than every channel's last notice.
QByteArray noticeBody(int n, qint64 channelId) {
    static const QDateTime start = QDateTime::currentDateTimeUtc();
    return QJsonDocument(QJsonObject{{"id", noticeId(n)},
                                     {"title", "ประกาศ"},
                                     {"content", "**ด่วน** ประชุมเวลา 09:00 น. ห้องประชุม 2"},
                                     {"channelId", channelId},
                                     {"channelTypeId", 1},
                                     {"contentType", "TEXT"},
                                     {"createdAt", start.addMSecs(n + 1).toString(Qt::ISODateWithMs)}})
        .toJson(QJsonDocument::Compact);
}

/// The number of followed channels the screens show.
int channelCount() {
    const int asked = qEnvironmentVariableIntValue("BENCH_CHANNELS");
    return asked >= 2 ? asked : 100;
}

/// The followed-channel screen and the feed pane side by side, over channelCount() channels and an
/// open feed of @p notices notices.
std::unique_ptr<QQuickWindow> showScreens(QQmlEngine &engine, int notices) {
    Registry &registry = Registry::global();
    registry.put(new Endpoint());
    registry.put(new BaseServiceApi());
    SignInBinding::dependencies();
    GoogleUser me;
    me.googleUserId = 41;
    registry.find<SignInController>()->setUser(me);
    registry.lazyPut<HomeController>();
    registry.lazyPut<NotifierController>();
    registry.lazyPut<FeedController>();
    NotifierController &notifier = *registry.find<NotifierController>();
    QList<std::shared_ptr<Subscribe>> channels;
    for (int i = 0; i < channelCount(); ++i) {
        auto s = std::make_shared<Subscribe>();
        s->channelId = i;
        s->channelName = QStringLiteral("กลุ่มข่าวสาร %1").arg(i);
        s->channelTypeId = 1;
        s->unreadCount = i % 4;
        s->subscribeCount = 20 + i;
        s->hospnames = {QStringLiteral("โรงพยาบาลสายธาราเวชการ")};
        s->lastMessageContent = QStringLiteral("**แจ้ง** ประชุมประจำเดือน วันศุกร์นี้");
        s->createdAt = DateTime(QDateTime::currentDateTimeUtc().addSecs(-i * 60));
        channels << s;
    }
    // No backend here: the lists hold what is set below and end there.
    const auto ended = [](int) -> QCoro::Task<PageResult<Subscribe>> {
        co_return PageResult<Subscribe>::lastPage({});
    };
    NotifierControllerTestAccess::publicList(notifier).setFetcher(ended);
    NotifierControllerTestAccess::internalList(notifier).setFetcher(ended);
    NotifierControllerTestAccess::publicList(notifier).setItemList(channels);
    NotifierControllerTestAccess::internalList(notifier).setItemList({});
    NotifierControllerTestAccess::publicList(notifier).loadNextPage();
    NotifierControllerTestAccess::internalList(notifier).loadNextPage();
    NotifierControllerTestAccess::setActiveChannelId(notifier, 0);
    QList<std::shared_ptr<Message>> feed;
    for (int i = 0; i < notices; ++i) {
        auto m = std::make_shared<Message>();
        m->id = QStringLiteral("6%1").arg(notices - i, 23, 10, QLatin1Char('0'));
        m->content = QStringLiteral("**แจ้งปิดปรับปรุงระบบ** ระบบ HIS จะปิดปรับปรุงคืนนี้\n\n- ข้อ 1\n- ข้อ 2");
        m->channelId = 0;
        m->channelTypeId = 1;
        m->createdAt = DateTime(QDateTime::currentDateTimeUtc().addSecs(-i * 3600));
        feed << m;
    }
    PagedList<Message> &messages = registry.find<FeedController>()->messagePages();
    messages.setFetcher(
        [](int) -> QCoro::Task<PageResult<Message>> { co_return PageResult<Message>::lastPage({}); });
    messages.setItemList(feed);
    messages.loadNextPage();

    QQmlComponent component(&engine);
    // BENCH_SCREENS picks the screens: n (followed channels), f (feed), both by default, x neither.
    const QByteArray which = qEnvironmentVariableIsSet("BENCH_SCREENS") ? qgetenv("BENCH_SCREENS") : "nf";
    component.setData(
        "import QtQuick\nimport Ovu\nWindow { width: 1040; height: 800; visible: true\n" +
            QByteArray(which.contains('n') ? "  NotifierView { width: 420; height: parent.height }\n" : "") +
            QByteArray(which.contains('f') ? "  FeedView { x: 420; width: 620; height: parent.height }"
                                           : "") +
            " }\n",
        QUrl(QStringLiteral("qrc:/bench/screens.qml")));
    auto window = std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow *>(component.create()));
    if (!window)
        std::fprintf(stderr, "bench_ui: %s\n", qPrintable(component.errorString()));
    return window;
}

/// Where each of the @p sent notices of a burst (notice n to @p channelOf(n)) must have ended: the
/// channel's count raised once per notice, the channels in the order of their last notice, the
/// open channel's notices at the top of its feed, and one stored alert per channel with its count.
/// Answers the first fault, or nothing.
QString endStateFault(int sent, const std::function<qint64(int)> &channelOf) {
    Registry &registry = Registry::global();
    const PagedList<Subscribe> &channels = registry.find<NotifierController>()->publicChannelPages();
    const PagedList<Message> &feed = registry.find<FeedController>()->messagePages();
    QHash<qint64, int> received;
    QList<qint64> order; // the channels by their last notice, newest first; the open one left out
    QStringList feedTop;
    for (int n = 0; n < sent; ++n) {
        const qint64 channel = channelOf(n);
        ++received[channel];
        if (channel == 0) {
            feedTop.prepend(noticeId(n));
        } else {
            order.removeOne(channel);
            order.prepend(channel);
        }
    }
    QList<qint64> shownOrder;
    for (const auto &s : channels.items()) {
        const qint64 id = s->channelId.value_or(-1);
        if (id != 0 && received.contains(id))
            shownOrder << id;
        if (id > 0 && s->unreadCount.value_or(0) != id % 4 + received.value(id))
            return QStringLiteral("channel %1 counts %2 unread, not %3")
                .arg(id)
                .arg(s->unreadCount.value_or(0))
                .arg(id % 4 + received.value(id));
    }
    if (shownOrder != order)
        return QStringLiteral("the channels are not in the order of their last notice");
    for (qsizetype i = 0; i < feedTop.size(); ++i)
        if (i >= feed.items().size() || feed.items().at(i)->id != feedTop.at(i))
            return QStringLiteral("the feed's row %1 is not the open channel's notice %2")
                .arg(i)
                .arg(feedTop.at(i));
    for (auto it = received.cbegin(); it != received.cend(); ++it) {
        if (it.key() == 0)
            continue;
        const std::optional<AlertBoxHive> alert = boxAlerts()->get(alertKey(41, "new_feed", it.key()));
        if (!alert || alert->unreadCount.value_or(0) != it.key() % 4 + it.value())
            return QStringLiteral("channel %1 has no stored alert with its count").arg(it.key());
    }
    return {};
}

std::unique_ptr<QQuickWindow> baselineWindow(QQmlEngine &engine,
                                             BaselineWindow kind = BaselineWindow::Empty) {
    QQmlComponent component(&engine);
    component.setData(baselineWindowQml(kind), QUrl(QStringLiteral("qrc:/bench/empty.qml")));
    return std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow *>(component.create()));
}

/// Frames for 3 s while the window is asked for a frame every millisecond: under a burst of notices
/// into the screens, or (the baseline) in an empty window.
int frames(QQmlEngine &engine, bool burst) {
    const auto window = burst ? showScreens(engine, 300) : baselineWindow(engine);
    if (!window)
        return 1;
    settle(1500);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> frameGaps;
    qint64 lastFrame = -1;
    const QMetaObject::Connection frameWatch = QObject::connect(
        window.get(), &QQuickWindow::afterRendering, window.get(),
        [&] {
            const qint64 now = clock.nsecsElapsed();
            if (lastFrame >= 0)
                frameGaps.push_back(now - lastFrame);
            lastFrame = now;
        },
        Qt::DirectConnection);
    qint64 lastBeat = clock.nsecsElapsed();
    qint64 longestStall = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - lastBeat);
        lastBeat = now;
    });
    beat.start(2);

    // 1,000 notices a second: one per millisecond, spread over the channels, every tenth for the
    // open channel (it lands at the top of the feed).
    const auto channelOf = [](int n) -> qint64 { return n % 10 == 0 ? 0 : 1 + n % (channelCount() - 1); };
    int sent = 0;
    std::vector<double> dispatch;
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    const qint64 start = clock.elapsed();
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        // Catch up with the wall clock: the rate stays 1,000 a second even when a timer fires late.
        const qint64 due = std::min<qint64>(3000, clock.elapsed() - start);
        while (burst && sent < due) {
            const qint64 channel = channelOf(sent);
            const StompFrame frame{"MESSAGE", {{"subscription", "sub-0"}}, noticeBody(sent, channel)};
            const qint64 t0 = clock.nsecsElapsed();
            realtime::handleStompMessage(frame, QStringLiteral("topic/ward-%1").arg(channel));
            dispatch.push_back(double(clock.nsecsElapsed() - t0) / 1000.0);
            ++sent;
        }
        window->requestUpdate();
    });
    feeder.start(1);
    while (clock.elapsed() - start < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Only the frames of the burst's 3 s count: after it, frames come at the pace of whatever
    // animation still runs, asked for by nobody.
    QObject::disconnect(frameWatch);
    feeder.stop();
    beat.stop();
    settle(1000);
    const QString fault = burst ? endStateFault(sent, channelOf) : QString();
    std::sort(frameGaps.begin(), frameGaps.end());
    std::sort(dispatch.begin(), dispatch.end());
    const double maxFrame = frameGaps.empty() ? 0 : double(frameGaps.back()) / 1e6;
    const double p99Frame = frameGaps.empty() ? 0 : double(frameGaps[frameGaps.size() * 99 / 100]) / 1e6;
    std::printf("{\"mode\": \"%s\", \"channels\": %d, \"notices\": %d, \"frames\": %zu, \"frame_max_ms\": "
                "%.2f, \"frame_p99_ms\": %.2f, "
                "\"stall_max_ms\": %.2f, \"dispatch_p50_us\": %.1f, \"dispatch_p99_us\": %.1f, "
                "\"end_state\": \"%s\"}\n",
                burst ? "burst" : "idle", burst ? channelCount() : 0, sent, frameGaps.size(), maxFrame,
                p99Frame, double(longestStall) / 1e6, dispatch.empty() ? 0 : dispatch[dispatch.size() / 2],
                dispatch.empty() ? 0 : dispatch[dispatch.size() * 99 / 100],
                fault.isEmpty() ? "right" : qPrintable(fault));
    Registry::global().clear();
    return 0;
}

int memory(QQmlEngine &engine, const QString &mode) {
    const bool baseline = mode != QLatin1String("memory");
    std::unique_ptr<QQuickWindow> window;
    if (baseline) {
        window = baselineWindow(engine, mode == QLatin1String("controls") ? BaselineWindow::Controls
                                                                          : BaselineWindow::Empty);
    } else {
        window = showScreens(engine, 1000);
        // Scroll both lists once through, so their rows have been built as a reader would.
        if (window)
            for (const auto &[name, rows] :
                 {std::pair{"feedList", 1000}, std::pair{"notifierList", channelCount()}})
                if (auto *list = window->contentItem()->findChild<QQuickItem *>(QLatin1String(name)))
                    for (int step = 0; step <= 20; ++step) {
                        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, rows *step / 20),
                                                  Q_ARG(int, 0));
                        settle(30);
                    }
    }
    if (!window)
        return 1;
    settle(1500);
    std::printf("{\"mode\": \"%s\", \"channels\": %d, \"rss_kib\": %ld, \"pss_kib\": %ld}\n",
                baseline ? qPrintable(mode) : "loaded", baseline ? 0 : channelCount(), residentKiB(),
                proportionalKiB());
    std::fflush(stdout);
    // BENCH_HOLD keeps the process alive for that many seconds, for a look at its memory map.
    settle(qEnvironmentVariableIntValue("BENCH_HOLD") * 1000);
    // BENCH_EXIT ends the process here, freeing nothing: a heap profiler's "leaked" is then what the
    // measured screens held.
    if (qEnvironmentVariableIsSet("BENCH_EXIT"))
        std::_Exit(0);
    Registry::global().clear();
    return 0;
}

/// @p count stored alerts of user 41, the inbox's usual mix: join requests from 400 people, then
/// invitations, approvals and removals of 300 channels by 50 administrators; a tenth undated.
void fillInbox(int count) {
    AlertBox &box = *boxAlerts();
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-60);
    static const char *const kinds[][2] = {{"REQUEST_JOIN_CHANNEL", "request_join"},
                                           {"INVITE_JOIN_CHANNEL", "invite"},
                                           {"APPROVE_JOIN_CHANNEL", "approve_join"},
                                           {"ADMIN_REMOVE_CHANNEL_MEMBER", "remove_member"},
                                           {"ADMIN_REMOVE_CHANNEL", "remove_channel"}};
    for (int i = 0; i < count; ++i) {
        const auto &kind = kinds[i % 5];
        AlertBoxHive r;
        r.alertType = QString::fromLatin1(kind[0]);
        r.id = alertKey(41, kind[1], i);
        r.userId = 41;
        if (i % 10 != 0)
            r.createdAt = DateTime(start.addSecs(i * 97));
        const int channel = i % 300;
        const int person = i % 400;
        const int admin = i % 50;
        r.data = QJsonObject{{"channelId", channel},
                             {"channelName", QStringLiteral("หอผู้ป่วยใน %1").arg(channel)},
                             {"channelTopic", QStringLiteral("topic/ward-%1").arg(channel)},
                             {"channelTypeId", 1},
                             {"userId", 7},
                             {"inviterNameTH", "กัลยา ศรีสุข"},
                             {"requesterNameTh", QStringLiteral("สมหญิง ใจดี %1").arg(person)},
                             {"requesterNameEn", QStringLiteral("Somying Jaidee %1").arg(person)},
                             {"adminNameTh", QStringLiteral("ผู้ดูแล %1").arg(admin)},
                             {"adminNameEn", QStringLiteral("Admin %1").arg(admin)}};
        box.put(r.id, r);
    }
}

/// Runs the event loop until @p done holds or @p timeoutMs passed; answers whether it held.
bool settleUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int inbox(QQmlEngine &engine) {
    constexpr int kRecords = 10000;
    AvatarServer avatars;
    AppConfig config = AppConfig::global();
    config.avatarBaseUrl = avatars.url();
    AppConfig::setGlobal(config);
    Registry &registry = Registry::global();
    SignInBinding::dependencies();
    GoogleUser me;
    me.googleUserId = 41;
    registry.find<SignInController>()->setUser(me);
    fillInbox(kRecords);
    // The floor: reading every record of the store (the best of three).
    double readMs = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        const auto all = boxAlerts()->readAll();
        readMs = std::min(readMs, double(t.nsecsElapsed()) / 1e6);
    }

    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport Ovu\nWindow { width: 1040; height: 800; visible: true\n"
        "  property alias open: loader.active\n"
        "  Loader { id: loader; active: false; anchors.fill: parent; sourceComponent: AlertView {} }"
        " }\n",
        QUrl(QStringLiteral("qrc:/bench/inbox.qml")));
    const auto window = std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow *>(component.create()));
    if (!window) {
        std::fprintf(stderr, "bench_ui: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    settle(1500);
    const long before = residentKiB();

    // Open: the controller reads the store, the list builds its rows, their pictures arrive; done at
    // the first frame that shows every built row's picture.
    // The rows the list built (items under its content item, not QObject children).
    const std::function<void(QQuickItem *, QList<QQuickItem *> &)> walk = [&](QQuickItem *item,
                                                                              QList<QQuickItem *> &built) {
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName().startsWith(QLatin1String("alert:")))
                built << child;
            else
                walk(child, built);
        }
    };
    const auto rows = [&] {
        QList<QQuickItem *> built;
        walk(window->contentItem(), built);
        return built;
    };
    const auto picturesShown = [&] {
        const QList<QQuickItem *> built = rows();
        if (built.isEmpty())
            return false;
        for (QQuickItem *row : built)
            if (row->isVisible())
                for (QQuickItem *item : row->findChildren<QQuickItem *>())
                    if (item->inherits("QQuickImage") && !item->property("source").toUrl().isEmpty() &&
                        item->property("status").toInt() != 1 /* Ready */)
                        return false;
        return true;
    };
    bool framed = false;
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { framed = true; });
    QElapsedTimer clock;
    clock.start();
    AlertBinding::dependencies();
    window->setProperty("open", true);
    const bool opened = settleUntil(picturesShown, 120000);
    framed = false;
    settleUntil([&] { return framed; }, 5000);
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    const int rowsBuilt = int(rows().size());
    const int fetchedOnOpen = avatars.requests();
    settle(1000);
    const long opened_kib = residentKiB();

    // Scrolled end to end, as a reader looking for an old alert would.
    QQuickItem *list = nullptr;
    const std::function<void(QQuickItem *)> findList = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName() == QLatin1String("alertList"))
                list = child;
            else if (!list)
                findList(child);
        }
    };
    findList(window->contentItem());
    if (!list)
        std::fprintf(stderr, "bench_ui: no alert list\n");
    if (list)
        for (int step = 0; step <= 40; ++step) {
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, kRecords *step / 40),
                                      Q_ARG(int, 0));
            settle(40);
        }
    settle(1000);
    const long scrolled = residentKiB();
    // What of it is garbage not yet collected, and heap kept by the allocator.
    engine.collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle(500);
    malloc_trim(0);
    const long collected = residentKiB();

    clock.restart();
    window->setProperty("open", false);
    registry.remove<AlertController>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    framed = false;
    settleUntil([&] { return framed; }, 5000);
    const double leaveMs = double(clock.nsecsElapsed()) / 1e6;

    std::printf("{\"mode\": \"inbox\", \"records\": %d, \"complete\": %s, \"read_ms\": %.1f, "
                "\"open_ms\": %.1f, \"leave_ms\": %.1f, \"rows_built\": %d, \"fetched_on_open\": %d, "
                "\"fetched\": %d, \"addresses\": %d, \"rss_before_kib\": %ld, \"rss_open_kib\": %ld, "
                "\"rss_scrolled_kib\": %ld, \"rss_collected_kib\": %ld}\n",
                kRecords, opened ? "true" : "false", readMs, openMs, leaveMs, rowsBuilt, fetchedOnOpen,
                avatars.requests(), avatars.distinctAddresses(), before, opened_kib, scrolled, collected);
    std::fflush(stdout);
    Registry::global().clear();
    return 0;
}

/// The window's lists, each scrolled to a place of its own, and where they stand.
struct ListPlaces {
    double feed = -1;
    double channels = -1;
    bool operator==(const ListPlaces &other) const = default;
};

ListPlaces listPlaces(QQuickWindow &window) {
    const auto contentY = [&](const char *name) {
        QQuickItem *list = window.contentItem()->findChild<QQuickItem *>(QLatin1String(name));
        return list ? list->property("contentY").toDouble() : -1.0;
    };
    return {contentY("feedList"), contentY("notifierList")};
}

/// The client hidden to the tray and shown again: its proportional memory (shared pages divided
/// among their users) shown, after BENCH_HIDDEN_S seconds hidden (60 unless set) and shown again;
/// the time from the tray's "Show Window" to the first frame; and whether the lists stand where
/// they stood.
int resident(QQmlEngine &engine) {
    std::unique_ptr<QQuickWindow> window = showScreens(engine, 1000);
    if (!window)
        return 1;
    WindowResidency residency(window.get());
    // Both lists read through once, as a reader would, and left somewhere in the middle.
    for (const auto &[name, rows] : {std::pair{"feedList", 1000}, std::pair{"notifierList", channelCount()}})
        if (auto *list = window->contentItem()->findChild<QQuickItem *>(QLatin1String(name))) {
            for (int step = 0; step <= 20; ++step) {
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, rows *step / 20),
                                          Q_ARG(int, 0));
                settle(30);
            }
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, rows / 3), Q_ARG(int, 0));
        }
    settle(1500);
    const ListPlaces places = listPlaces(*window);
    const long shown = proportionalKiB();
    const long shownAnon = proportionalKiB("Pss_Anon:");
    const long shownFile = proportionalKiB("Pss_File:");

    window->hide(); // as closing it to the tray does
    const int hiddenSeconds =
        qEnvironmentVariableIsSet("BENCH_HIDDEN_S") ? qEnvironmentVariableIntValue("BENCH_HIDDEN_S") : 60;
    settle(hiddenSeconds * 1000);
    const long hidden = proportionalKiB();
    const long hiddenAnon = proportionalKiB("Pss_Anon:");
    const long hiddenFile = proportionalKiB("Pss_File:");

    bool framed = false;
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { framed = true; });
    QElapsedTimer clock;
    clock.start();
    bringWindowToFront(window.get()); // the tray's "Show Window"
    settleUntil([&] { return framed; }, 10000);
    const double showMs = double(clock.nsecsElapsed()) / 1e6;
    settle(1500);
    const bool kept = listPlaces(*window) == places;
    std::printf("{\"mode\": \"resident\", \"channels\": %d, \"hidden_s\": %d, \"released\": %d, "
                "\"pss_shown_kib\": %ld, \"pss_shown_anon_kib\": %ld, \"pss_shown_file_kib\": %ld, "
                "\"pss_hidden_kib\": %ld, \"pss_hidden_anon_kib\": %ld, \"pss_hidden_file_kib\": %ld, "
                "\"pss_again_kib\": %ld, \"show_ms\": %.1f, \"framed\": %s, \"places_kept\": %s}\n",
                channelCount(), hiddenSeconds, residency.releases(), shown, shownAnon, shownFile, hidden,
                hiddenAnon, hiddenFile, proportionalKiB(), showMs, framed ? "true" : "false",
                kept ? "true" : "false");
    std::fflush(stdout);
    Registry::global().clear();
    return 0;
}

int storeSession(qint64 userId) {
    QCoreApplication::setOrganizationName(QStringLiteral("OVU"));
    QCoreApplication::setApplicationName(QStringLiteral("ovu_notification_services"));
    AppConfig config;
    try {
        config = AppConfig::load(AppConfig::locate(QCoreApplication::arguments()));
    } catch (const ConfigError &e) {
        std::fprintf(stderr, "bench_ui: %s\n", e.what());
        return 1;
    }
    SessionCipher::setGlobal(SessionCipher(config.cipherKey, config.cipherIv));
    Preferences preferences(Preferences::defaultFilePath());
    const QByteArray user =
        client_session::fetchSessionUser(qEnvironmentVariable("OVU_TEST_DEVSERVER_URL"), userId);
    if (user.isEmpty() || !client_session::storeSession(preferences, user)) {
        std::fprintf(stderr, "bench_ui: no session for person %lld\n", static_cast<long long>(userId));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("frames");
    // The baselines are Qt's own windows: nothing of the client is set up for them.
    const bool baseline =
        mode == QLatin1String("empty") || mode == QLatin1String("idle") || mode == QLatin1String("controls");
    // The client's screens get their fonts as the client's start gives them (through fontconfig).
    QTemporaryDir dir;
    if (!baseline && mode != QLatin1String("session"))
        useBundledFontsEverywhere(dir.filePath(QStringLiteral("fonts")));
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    if (mode == QLatin1String("session"))
        return storeSession(argc > 2 ? QByteArray(argv[2]).toLongLong() : 2);
    QQmlEngine engine;
    if (!baseline) {
        prepareQmlEngine(engine);
        ensureBoxAlertInitialized(dir.path());
        Preferences::setGlobal(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.json"))));
        Preferences::global()->setInt(QStringLiteral("userId"), 41);
        Preferences::global()->setBool(QStringLiteral("notifications_enabled"), false);
    }
    if (mode == QLatin1String("inbox"))
        return inbox(engine);
    if (mode == QLatin1String("resident"))
        return resident(engine);
    if (mode == QLatin1String("frames") || mode == QLatin1String("idle"))
        return frames(engine, mode == QLatin1String("frames"));
    return memory(engine, mode);
}
