// How long a notice's toast waits behind a burst of alerts: from the notice's arrival on its channel
// topic to the notification server's answer to the Notify call, with nothing before it and right
// after a burst of 300 and of 3,000 alert toasts (join requests arriving at once), for a notice of an
// urgent channel and of an ordinary one. A private desktop (Xvfb, a session bus, dunst) is started
// for it, as the desktop tests do. One JSON line per measurement:
//   {"mode":"toast_latency","burst":300,"kind":"urgent","latency_ms":12.3}
// Run through bench/run.sh, which prints the medians as ratios to the latency without a burst.
#include "core/preferences.h"
#include "desktop_session.h"
#include "services/notices/notice_stream.h"
#include "services/notifications/desktop_notifications.h"
#include "services/notifications/notification_settings.h"
#include "services/notifications/show_notification.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {
constexpr qint64 kUrgentChannel = 61;
constexpr qint64 kOrdinaryChannel = 62;
constexpr int kRounds = 5;

QJsonObject notice(qint64 channelId, int serial) {
    return {{QStringLiteral("id"), QStringLiteral("bench-%1-%2").arg(channelId).arg(serial)},
            {QStringLiteral("title"), QStringLiteral("ICU")},
            {QStringLiteral("content"), QStringLiteral("ผู้ป่วยวิกฤต เตียง %1").arg(serial)},
            {QStringLiteral("contentType"), QStringLiteral("TEXT")},
            {QStringLiteral("channelId"), channelId},
            {QStringLiteral("channelTypeId"), 1},
            {QStringLiteral("channelTopic"), QStringLiteral("topic/bench-%1").arg(channelId)},
            {QStringLiteral("createdAt"), QStringLiteral("2027-01-05T08:00:00.000Z")}};
}

/// Waits until every toast asked for was handed over and a gathered burst has been shown.
bool settle() {
    QTest::qWait(AlertBurstLimits::kWindowMs * 2);
    return QTest::qWaitFor([] { return DesktopNotifications::global().pending() == 0; }, 60000);
}

/// Milliseconds from the arrival of a notice of @p channelId, after @p burst alert toasts asked for
/// at once, to the server's answer for its toast; negative if it never came.
double measure(int burst, qint64 channelId, int serial) {
    for (int i = 0; i < burst; ++i) {
        ToastContent alert;
        alert.title = QStringLiteral("ขอเข้าร่วมกลุ่ม");
        alert.body = QStringLiteral("คุณคนที่ %1 ขอเข้าร่วมกลุ่ม วอร์ด %2").arg(i).arg(i % 40);
        alert.channelId = 1000 + i;
        alert.isAlert = true;
        showNotification(std::move(alert));
    }
    const QString group = QString::number(channelId);
    bool shown = false;
    QElapsedTimer clock;
    const QMetaObject::Connection watch =
        QObject::connect(&DesktopNotifications::global(), &DesktopNotifications::shown,
                         [&](const QString &g) { shown = shown || g == group; });
    clock.start();
    NoticeStream::global().receive(QStringLiteral("topic/bench-%1").arg(channelId),
                                   notice(channelId, serial));
    const bool came = QTest::qWaitFor([&] { return shown; }, 120000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(watch);
    return came ? ms : -1.0;
}
} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    QTemporaryDir dir;
    Preferences::setGlobal(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.json"))));
    DesktopSession session;
    if (!session.start()) {
        std::fprintf(stderr, "Xvfb, dbus-daemon or dunst could not be started\n");
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", session.busAddress().toUtf8()); // before the first D-Bus use
    toastNotices();
    NotificationSettings::global().setChannelLevel(kUrgentChannel, ChannelLevel::Urgent);
    int serial = 0;
    (void)measure(0, kOrdinaryChannel, ++serial); // the server's first answers are slower
    for (const int burst : {0, 300, 3000}) {
        for (const auto &[kind, channel] :
             {std::pair{"urgent", kUrgentChannel}, {"ordinary", kOrdinaryChannel}}) {
            for (int round = 0; round < kRounds; ++round) {
                if (!settle()) {
                    std::fprintf(stderr, "the toasts never drained\n");
                    return 1;
                }
                session.ctl({QStringLiteral("close-all")});
                const double ms = measure(burst, channel, ++serial);
                std::printf("{\"mode\":\"toast_latency\",\"burst\":%d,\"kind\":\"%s\",\"latency_ms\":%.3f}\n",
                            burst, kind, ms);
                std::fflush(stdout);
            }
        }
    }
    NotificationSettings::global().setChannelLevel(kUrgentChannel, ChannelLevel::All);
    UrgentReminders::global().stopAll();
    return 0;
}
