// The broker path's hot spots: the STOMP frame parser against memchr over the same bytes (the
// memory-bandwidth floor), and dispatching notices into the controllers and the alert store.
#include "core/preferences.h"
#include "core/registry.h"
#include "modules/alert/controllers/alert_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/sign_in/bindings/sign_in_binding.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "notifier_access.h"
#include "realtime/stomp_dispatch.h"
#include "services/alert_store/alert_box.h"
#include "services/stomp/stomp_frame.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

/// @p count MESSAGE frames of about @p bodyBytes each, as one WebSocket stream.
QByteArray stream(int count, int bodyBytes, bool counted) {
    QByteArray out;
    const QByteArray body(bodyBytes, 'x');
    for (int i = 0; i < count; ++i) {
        StompFrame f{"MESSAGE", {}, body};
        f.addHeader("subscription", "sub-2")
            .addHeader("destination", "/topic/ward-3")
            .addHeader("message-id", "T_sub-2@@session-1@@" + QByteArray::number(i));
        if (counted)
            f.addHeader("content-length", QByteArray::number(body.size()));
        out += f.serialize();
        out += '\n'; // a heart-beat between frames
    }
    return out;
}

void BM_StompParser(benchmark::State &state) {
    const QByteArray bytes = stream(1000, int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        StompParser parser;
        parser.feed(bytes);
        auto frames = parser.takeFrames();
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_StompParser)->ArgsProduct({{64, 1024, 16384}, {0, 1}})->ArgNames({"body", "counted"});

// The floor: one pass of memchr for NUL over the same bytes.
void BM_Memchr(benchmark::State &state) {
    const QByteArray bytes = stream(1000, int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        const char *p = bytes.constData();
        const char *end = p + bytes.size();
        int frames = 0;
        while (p < end) {
            const void *nul = std::memchr(p, '\0', size_t(end - p));
            if (!nul)
                break;
            ++frames;
            p = static_cast<const char *>(nul) + 1;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_Memchr)->ArgsProduct({{64, 1024, 16384}, {0, 1}})->ArgNames({"body", "counted"});

// One notice from the broker's frame to the raised unread count, the re-sorted list and the
// stored alert, with 100 followed channels loaded.
void BM_DispatchNotice(benchmark::State &state) {
    QTemporaryDir dir;
    closeBoxAlerts();
    ensureBoxAlertInitialized(dir.path());
    Preferences::setGlobal(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.json"))));
    Preferences::global()->setInt(QStringLiteral("userId"), 41);
    Preferences::global()->setBool(QStringLiteral("notifications_enabled"), false);
    Registry &registry = Registry::global();
    registry.clear();
    registry.lazyPut<NotifierController>();
    registry.lazyPut<HomeController>();
    QList<std::shared_ptr<Subscribe>> channels;
    for (int i = 0; i < 100; ++i) {
        auto s = std::make_shared<Subscribe>();
        s->channelId = i;
        s->channelTypeId = 1;
        s->unreadCount = 0;
        s->createdAt = DateTime(QDateTime::currentDateTimeUtc().addSecs(-i));
        channels << s;
    }
    NotifierControllerTestAccess::publicList(*registry.find<NotifierController>()).setItemList(channels);

    int n = 0;
    std::vector<double> latencies;
    latencies.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        const QJsonObject notice{{"id", QStringLiteral("m-%1").arg(n, 8, 10, QLatin1Char('0'))},
                                 {"title", "ประกาศ"},
                                 {"content", "**ด่วน** ประชุมเวลา 09:00 น."},
                                 {"channelId", n % 100},
                                 {"channelTypeId", 1},
                                 {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
        const StompFrame frame{
            "MESSAGE", {{"subscription", "sub-0"}}, QJsonDocument(notice).toJson(QJsonDocument::Compact)};
        const QString topic = QStringLiteral("topic/ward-%1").arg(n % 100);
        const auto start = std::chrono::steady_clock::now();
        realtime::handleStompMessage(frame, topic);
        latencies.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        ++n;
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    state.SetItemsProcessed(state.iterations());
    registry.clear();
    closeBoxAlerts();
}
BENCHMARK(BM_DispatchNotice)->Iterations(10000)->Unit(benchmark::kMicrosecond);

/// An alert store of @p count records of user 41 (a tenth undated), the inbox's usual mix.
void fillInbox(int count) {
    AlertBox &box = *boxAlerts();
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int i = 0; i < count; ++i) {
        AlertBoxHive r;
        r.alertType = i % 2 ? QStringLiteral("INVITE_JOIN_CHANNEL") : QStringLiteral("REQUEST_JOIN_CHANNEL");
        r.id = alertKey(41, i % 2 ? "invite" : "request_join", i);
        r.userId = 41;
        if (i % 10 != 0)
            r.createdAt = DateTime(start.addSecs(i * 37));
        r.data = QJsonObject{{"channelId", i},
                             {"channelName", QStringLiteral("หอผู้ป่วย %1").arg(i)},
                             {"channelTopic", QStringLiteral("topic/ward-%1").arg(i)},
                             {"channelTypeId", 1},
                             {"userId", 7},
                             {"inviterNameTH", "กัลยา ศรีสุข"},
                             {"requesterNameTh", "สมหญิง ใจดี"},
                             {"requesterNameEn", "Somying Jaidee"}};
        box.put(r.id, r);
    }
}

/// The inbox benchmarks' store: @p count records, user 41 signed in (its preferences).
std::unique_ptr<QTemporaryDir> inboxStore(int count) {
    auto dir = std::make_unique<QTemporaryDir>();
    closeBoxAlerts();
    ensureBoxAlertInitialized(dir->path());
    Preferences::setGlobal(std::make_unique<Preferences>(dir->filePath(QStringLiteral("prefs.json"))));
    Preferences::global()->setInt(QStringLiteral("userId"), 41);
    Registry::global().clear();
    SignInBinding::dependencies();
    GoogleUser me;
    me.googleUserId = 41;
    Registry::global().find<SignInController>()->setUser(me);
    fillInbox(count);
    return dir;
}

// The floor of opening the inbox: reading every record of the store.
void BM_InboxReadStore(benchmark::State &state) {
    const auto dir = inboxStore(int(state.range(0)));
    for (auto _ : state) {
        auto all = boxAlerts()->readAll();
        benchmark::DoNotOptimize(all);
    }
    closeBoxAlerts();
}
BENCHMARK(BM_InboxReadStore)->Arg(10000)->Unit(benchmark::kMillisecond);

// Opening the inbox: reading, keeping the user's records, ordering them and deciding each row's kind
// (what a row shows is read when the list first draws it).
// Closing it again is not part of the opening.
void BM_InboxOpen(benchmark::State &state) {
    const auto dir = inboxStore(int(state.range(0)));
    for (auto _ : state) {
        auto *alerts = new AlertController();
        alerts->onInit();
        if (alerts->alertCount() != int(state.range(0)))
            state.SkipWithError("the inbox did not hold every record");
        state.PauseTiming();
        delete alerts;
        state.ResumeTiming();
    }
    closeBoxAlerts();
}
BENCHMARK(BM_InboxOpen)->Arg(10000)->Unit(benchmark::kMillisecond);

// One new alert stored (arg 1: with the inbox open, which applies it as one row change; arg 0:
// the store alone). The difference is what the open inbox adds to each alert.
void BM_InboxStoreOne(benchmark::State &state) {
    const auto dir = inboxStore(10000);
    std::unique_ptr<AlertController> alerts;
    if (state.range(0) != 0) {
        alerts = std::make_unique<AlertController>();
        alerts->onInit();
    }
    int n = 0;
    for (auto _ : state) {
        AlertBoxHive r;
        r.alertType = QStringLiteral("REQUEST_JOIN_CHANNEL");
        r.id = alertKey(41, "request_join", 100000 + n);
        r.userId = 41;
        r.createdAt = DateTime(QDateTime::currentDateTimeUtc());
        r.data = QJsonObject{{"channelId", 100000 + n}, {"channelName", "หอผู้ป่วยใหม่"}, {"userId", 7}};
        boxAlerts()->put(r.id, r);
        ++n;
    }
    alerts.reset();
    closeBoxAlerts();
}
BENCHMARK(BM_InboxStoreOne)->Arg(0)->Arg(1)->ArgName("inbox")->Iterations(500)->Unit(benchmark::kMicrosecond);

/// A page of @p count notices as the backend sends it.
QByteArray noticePage(int count) {
    QJsonArray data;
    for (int i = 0; i < count; ++i)
        data.append(QJsonObject{
            {"id", QStringLiteral("6760a1b2%1").arg(i, 16, 16, QLatin1Char('0'))},
            {"title", "ประกาศโรงพยาบาล"},
            {"content", "**แจ้งปิดปรับปรุงระบบ** ระบบ HIS จะปิดปรับปรุงคืนนี้ เวลา 22.00–02.00 น.\n\nกรุณาบันทึกข้อมูล"},
            {"imagePath", QJsonValue()},
            {"contentType", "TEXT"},
            {"channelId", 5},
            {"channelTopic", "topic/ward-5"},
            {"channelTypeId", 2},
            {"sender", 1},
            {"receiver", QJsonArray()},
            {"isDeleted", false},
            {"createdAt", "2026-12-16T08:00:00.000Z"},
            {"updatedAt", "2026-12-16T08:00:00.000Z"},
            {"senderInfo", QJsonObject{{"googleUserId", 1},
                                       {"displayNameTh", "กัลยา ศรีสุข"},
                                       {"displayNameEn", "Kanlaya Srisuk"},
                                       {"uid", "moph-0001"}}}});
    return QJsonDocument(QJsonObject{{"data", data}, {"total", count}}).toJson(QJsonDocument::Compact);
}

// The floor: decoding the JSON of a 100-notice page, nothing more.
void BM_FeedPageJsonOnly(benchmark::State &state) {
    const QByteArray body = noticePage(100);
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(doc);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FeedPageJsonOnly)->Unit(benchmark::kMicrosecond);

// A 100-notice page from the response's bytes to records in the feed's paged list.
void BM_FeedPageToModel(benchmark::State &state) {
    const QByteArray body = noticePage(100);
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        const Fetched<Message> page = Fetched<Message>::read(doc.object().value(QStringLiteral("data")));
        PagedList<Message> list;
        list.setItemList(page.value);
        benchmark::DoNotOptimize(list.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FeedPageToModel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("*.info=false\n*.debug=false")); // measure work, not logging
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
