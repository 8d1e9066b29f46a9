// The screens under load, measured against a baseline in the same program:
//   bench_ui frames   1,000 notices a second for 3 s into the followed-channel screen and the open
//                     feed: the longest frame and the longest stall of the event loop (a 2 ms beat)
//   bench_ui memory   resident memory with 100 followed channels and 1,000 notices on screen
//   bench_ui empty    resident memory of an empty Qt Quick window (the baseline)
// BENCH_SCREENS=x|n|f|nf chooses which screens are shown (default nf) to see where the time goes.
// Run through bench/run.sh, which prints the ratios.
#include "core/preferences.h"
#include "core/qml_engine.h"
#include "core/registry.h"
#include "modules/feed/controllers/feed_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/bindings/sign_in_binding.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "realtime/stomp_dispatch.h"
#include "services/alert_store/alert_box.h"
#include "services/http/base_service_api.h"
#include "services/http/endpoint.h"

#include <QElapsedTimer>
#include <QFile>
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

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QByteArray noticeBody(int n, qint64 channelId) {
    return QJsonDocument(
               QJsonObject{{"id", QStringLiteral("7%1").arg(n, 23, 10, QLatin1Char('0'))},
                           {"title", "ประกาศ"},
                           {"content", "**ด่วน** ประชุมเวลา 09:00 น. ห้องประชุม 2"},
                           {"channelId", channelId},
                           {"channelTypeId", 1},
                           {"contentType", "TEXT"},
                           {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}})
        .toJson(QJsonDocument::Compact);
}

/// The followed-channel screen and the feed pane side by side, over 100 channels and an open feed
/// of @p notices notices.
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
    for (int i = 0; i < 100; ++i) {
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
    notifier.publicChannelPages().setFetcher(ended);
    notifier.internalChannelPages().setFetcher(ended);
    notifier.publicChannelPages().setItemList(channels);
    notifier.internalChannelPages().setItemList({});
    notifier.publicChannelPages().loadNextPage();
    notifier.internalChannelPages().loadNextPage();
    notifier.updateActiveChannelID(0);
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

int frames(QQmlEngine &engine) {
    const auto window = showScreens(engine, 300);
    if (!window)
        return 1;
    settle(1500);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> frameGaps;
    qint64 lastFrame = -1;
    QObject::connect(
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
    int sent = 0;
    std::vector<double> dispatch;
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    const qint64 start = clock.elapsed();
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        // Catch up with the wall clock: the rate stays 1,000 a second even when a timer fires late.
        const qint64 due = std::min<qint64>(3000, clock.elapsed() - start);
        while (sent < due) {
            const qint64 channel = sent % 10 == 0 ? 0 : 1 + sent % 99;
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
    feeder.stop();
    beat.stop();
    std::sort(frameGaps.begin(), frameGaps.end());
    std::sort(dispatch.begin(), dispatch.end());
    const double maxFrame = frameGaps.empty() ? 0 : double(frameGaps.back()) / 1e6;
    const double p99Frame = frameGaps.empty() ? 0 : double(frameGaps[frameGaps.size() * 99 / 100]) / 1e6;
    std::printf("{\"notices\": %d, \"frames\": %zu, \"frame_max_ms\": %.2f, \"frame_p99_ms\": %.2f, "
                "\"stall_max_ms\": %.2f, \"dispatch_p50_us\": %.1f, \"dispatch_p99_us\": %.1f}\n",
                sent, frameGaps.size(), maxFrame, p99Frame, double(longestStall) / 1e6,
                dispatch.empty() ? 0 : dispatch[dispatch.size() / 2],
                dispatch.empty() ? 0 : dispatch[dispatch.size() * 99 / 100]);
    Registry::global().clear();
    return 0;
}

int memory(QQmlEngine &engine, bool empty) {
    std::unique_ptr<QQuickWindow> window;
    if (empty) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { width: 1040; height: 800; visible: true }\n",
                          QUrl(QStringLiteral("qrc:/bench/empty.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
    } else {
        window = showScreens(engine, 1000);
        // Scroll the feed once through, so its rows have been built as a reader would.
        if (window)
            if (auto *list = window->contentItem()->findChild<QQuickItem *>(QStringLiteral("feedList")))
                for (int y = 0; y < 20; ++y) {
                    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, y * 50), Q_ARG(int, 0));
                    settle(30);
                }
    }
    if (!window)
        return 1;
    settle(1500);
    std::printf("{\"mode\": \"%s\", \"rss_kib\": %ld}\n", empty ? "empty" : "loaded", residentKiB());
    Registry::global().clear();
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("frames");
    QTemporaryDir dir;
    QQmlEngine engine;
    if (mode != QLatin1String("empty")) {
        prepareQmlEngine(engine);
        ensureBoxAlertInitialized(dir.path());
        Preferences::setGlobal(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.json"))));
        Preferences::global()->setInt(QStringLiteral("userId"), 41);
        Preferences::global()->setBool(QStringLiteral("notifications_enabled"), false);
    }
    if (mode == QLatin1String("frames"))
        return frames(engine);
    return memory(engine, mode == QLatin1String("empty"));
}
