#include "core/preferences.h"
#include "core/registry.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "realtime/realtime.h"
#include "services/notifications/desktop_notifications.h"
#include "services/notifications/notification_settings.h"
#include "services/notifications/quiet_hours.h"
#include "services/notifications/show_notification.h"
#include "services/notifications/sound_player.h"
#include "services/overlay/overlay_service.h"

#include "core/app_config.h"
#include "services/http/endpoint.h"

#include "../common/desktop_session.h"
#include "../common/log_capture.h"
#include "../common/notifier_access.h"
#include "../common/test_backend.h"
#include "../common/test_support.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Toasts as a real notification server (dunst on a private session bus) receives them.
class TestToasts : public QObject {
    Q_OBJECT
    std::unique_ptr<DesktopSession> m_session;
    QTemporaryDir m_dir;

    void show(const QString &title, const QString &body, std::optional<qint64> channel,
              std::optional<qint64> type, bool isAlert = false) {
        showNotification(
            {.title = title, .body = body, .channelId = channel, .channelTypeId = type, .isAlert = isAlert});
    }

    QByteArray displayed() const {
        return m_session->ctl({QStringLiteral("count"), QStringLiteral("displayed")}).trimmed();
    }

    /// Shows one toast on an empty screen and clicks it, as a person would.
    void clickOnlyToast(const std::function<void()> &showIt) {
        m_session->ctl({QStringLiteral("close-all")});
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("0"), 5000);
        showIt();
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("1"), 5000);
        QTest::qWait(300); // on screen, not just queued
        m_session->ctl({QStringLiteral("action")});
    }

    /// Waits until the client handed every toast to the server.
    static bool waitIdle(int ms = 10000) {
        return QTest::qWaitFor([] { return DesktopNotifications::global().pending() == 0; }, ms);
    }

    /// A followed-channel list with @p channels, for the clicks to open.
    static NotifierController *notifierWith(const QList<qint64> &channels) {
        Registry &registry = Registry::global();
        registry.lazyPut<NotifierController>();
        QList<std::shared_ptr<Subscribe>> entries;
        for (const qint64 id : channels) {
            auto entry = std::make_shared<Subscribe>();
            entry->channelId = id;
            entry->channelTypeId = 1;
            entry->unreadCount = 3;
            entries << entry;
        }
        NotifierControllerTestAccess::publicList(*registry.find<NotifierController>()).setItemList(entries);
        return registry.find<NotifierController>();
    }

private Q_SLOTS:
    void initTestCase() {
        realtime::install(); // messages and clicks reach the features, as at start-up
        m_session = std::make_unique<DesktopSession>();
        if (!m_session->start())
            OVU_PEER_MISSING("Xvfb, dbus-daemon or dunst could not be started");
        // The client's session bus is the private one (read on the first D-Bus use).
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_session->busAddress().toUtf8());
        Preferences::setGlobal(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json"))));
    }
    void init() { m_session->ctl({QStringLiteral("close-all")}); }

    void titleAndCleanBodyArrive() {
        const qsizetype before = m_session->toasts().size();
        show(QStringLiteral("ประกาศด่วน"),
             QStringLiteral("# หัวข้อ\n**เรียกคืน** ล็อต IV-2567-118\n- โทร 02-123-4567"), 5, 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_session->toasts().size(), before + 1, 5000);
        const QStringList fields = m_session->toasts().last().split(QLatin1Char('\t'));
        QCOMPARE(fields.value(0), QStringLiteral("OVU Notification Services"));
        QCOMPARE(fields.value(1), QStringLiteral("ประกาศด่วน"));
        // Every character of the words, one line per line of the notice.
        QCOMPARE(fields.value(2), QStringLiteral("หัวข้อ\nเรียกคืน ล็อต IV-2567-118\nโทร 02-123-4567"));
        QVERIFY2(fields.value(3).endsWith(QLatin1String("AppIcon.png.png")) && QFile::exists(fields.value(3)),
                 qPrintable(fields.value(3)));
        // The server finds our name and icon in the desktop entry the package installs.
        QCOMPARE(fields.value(5), QStringLiteral("com.ovu.NotificationServices"));
    }

    void imageNoticeShowsItsPicture() {
        TestBackend backend;
        const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(2000, 'p');
        backend.on(QStringLiteral("/api/v1/upload-images/ward-3/plan.png"), [&](const QHttpServerRequest &) {
            return TestBackend::Reply{200, picture, "image/png"};
        });
        AppConfig config = exampleConfig();
        config.backendScheme = QStringLiteral("http");
        config.backendPort = backend.port();
        AppConfig::setGlobal(config);
        Registry::global().put(new Endpoint());

        const qsizetype before = m_session->toasts().size();
        ToastContent toast;
        toast.title = QStringLiteral("แผนผัง");
        toast.body = QStringLiteral("รูป");
        toast.contentType = QStringLiteral("IMAGE");
        toast.channelId = 11;
        toast.channelTypeId = 1;
        toast.imagePath = QStringLiteral("ward-3/plan.png");
        showNotification(std::move(toast));
        QTRY_COMPARE_WITH_TIMEOUT(m_session->toasts().size(), before + 1, 5000);
        // dunst shows the picture in place of the icon: the file it got holds the served bytes.
        const QString shown = m_session->toasts().last().split(QLatin1Char('\t')).value(3);
        QVERIFY2(shown.endsWith(QLatin1String(".png")) && !shown.endsWith(QLatin1String("AppIcon.png.png")),
                 qPrintable(shown));
        QFile file(shown);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), picture);
        // A notice's picture is the user's own: nobody else on a shared computer reads it.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                       QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        Registry::global().clear();
    }

    // A closed toast leaves nothing in the desktop's notification history (a ward computer is
    // shared), unless the deployment allows the history.
    void theHistoryKeepsNoToast_data() {
        QTest::addColumn<bool>("keepHistory");
        QTest::newRow("by default") << false;
        QTest::newRow("allowed by the deployment") << true;
    }
    void theHistoryKeepsNoToast() {
        QFETCH(bool, keepHistory);
        AppConfig config = exampleConfig();
        config.toastHistory = keepHistory;
        AppConfig::setGlobal(config);
        const QString words = QStringLiteral("ผู้ป่วยเตียง 12 แพ้ยา %1").arg(keepHistory);
        m_session->ctl({QStringLiteral("history-clear")});
        show(QStringLiteral("ICU"), words, 77, 1);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("1"), 5000);
        m_session->ctl({QStringLiteral("close-all")}); // closed toasts go to the history, if at all
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("0"), 5000);
        const QString history = QString::fromUtf8(m_session->ctl({QStringLiteral("history")}));
        QVERIFY2(history.contains(QLatin1String("\"data\"")), qPrintable(history)); // dunst answered
        QCOMPARE(history.contains(words), keepHistory);
        AppConfig::setGlobal(exampleConfig());
    }

    void oneToastPerChannel() {
        show(QStringLiteral("a"), QStringLiteral("first"), 9, 1);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_session->ctl({QStringLiteral("count"), QStringLiteral("displayed")}).trimmed(), QByteArray("1"),
            5000);
        show(QStringLiteral("a"), QStringLiteral("second"), 9, 1);
        show(QStringLiteral("b"), QStringLiteral("other channel"), 10, 1);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_session->ctl({QStringLiteral("count"), QStringLiteral("displayed")}).trimmed(), QByteArray("2"),
            5000);
        // Opening a channel removes its toasts.
        removeNotificationGroup(QStringLiteral("10"));
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("1"), 5000);
    }

    // Sign-out takes every toast of the run off the screen, also one whose server answer was still on
    // its way: the next person at the computer sees none of them.
    void signOutClosesEveryToast() {
        for (qint64 channel : {21, 22, 23})
            show(QStringLiteral("ข่าว %1").arg(channel), QStringLiteral("ผู้ป่วยเตียง 7"), channel, 1);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("3"), 5000);
        show(QStringLiteral("ข่าว 24"), QStringLiteral("ผู้ป่วยเตียง 8"), 24, 1);
        QTest::qWait(0); // its request goes out
        DesktopNotifications::global().closeAll();
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("0"), 5000);
        QTest::qWait(500);
        QCOMPARE(displayed(), QByteArray("0"));
    }

    void switchedOffSendsNothing() {
        Preferences::global()->setBool(QStringLiteral("notifications_enabled"), false);
        const qsizetype before = m_session->toasts().size();
        show(QStringLiteral("hidden"), QStringLiteral("body"), 5, 1);
        QTest::qWait(700);
        QCOMPARE(m_session->toasts().size(), before);
        Preferences::global()->setBool(QStringLiteral("notifications_enabled"), true);
    }

    // Every toast of a run carries its click, not only the first one.
    void everyToastOpensItsOwnPlace() {
        NotifierController *notifier = notifierWith({6, 7});
        Registry &registry = Registry::global();
        registry.lazyPut<HomeController>();
        clickOnlyToast([this] { show(QStringLiteral("ข่าว"), QStringLiteral("first"), 6, 1); });
        QTRY_COMPARE_WITH_TIMEOUT(notifier->activeChannelID(), std::optional<qint64>(6), 5000);
        QCOMPARE(notifier->publicChannelPages().items().at(0)->unreadCount, 0);

        clickOnlyToast([this] { show(QStringLiteral("ข่าว"), QStringLiteral("second"), 7, 1); });
        QTRY_COMPARE_WITH_TIMEOUT(notifier->activeChannelID(), std::optional<qint64>(7), 5000);

        clickOnlyToast([this] { show(QStringLiteral("คำเชิญเข้ากลุ่ม"), QStringLiteral("third"), 0, 2, true); });
        QTRY_COMPARE_WITH_TIMEOUT(registry.find<HomeController>()->navBottomSelectedIndex(), 2, 5000);
        QCOMPARE(notifier->activeChannelID(), std::optional<qint64>(7));
        registry.clear();
    }

    // A click on an older toast acts on its own channel, not on the newest toast's.
    void anOlderToastKeepsItsChannel() {
        NotifierController *notifier = notifierWith({8, 9});
        QList<qint64> opened;
        connect(notifier, &NotifierController::activeChannelChanged, this, [&] {
            if (notifier->activeChannelID())
                opened << *notifier->activeChannelID();
        });
        show(QStringLiteral("เก่า"), QStringLiteral("older"), 8, 1);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("1"), 5000);
        show(QStringLiteral("ใหม่"), QStringLiteral("newer"), 9, 1);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("2"), 5000);
        QTest::qWait(300);
        // A click closes its toast: the other one moves to the top.
        m_session->ctl({QStringLiteral("action"), QStringLiteral("0")});
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QByteArray("1"), 5000);
        m_session->ctl({QStringLiteral("action"), QStringLiteral("0")});
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, 5000);
        std::sort(opened.begin(), opened.end());
        QCOMPARE(opened, (QList<qint64>{8, 9}));
        Registry::global().clear();
    }

    // A burst of notices far faster than the server answers: the client stays up, queues at most one
    // toast per channel and ends with the newest notice of each channel on screen.
    // The gate's loudness as the server receives it: in quiet hours an urgent channel's toast comes
    // at once, critical and with no expiry; a channel of every notice waits for the end; a muted one
    // never comes.
    void levelsAsTheServerSeesThem() {
        const QTime now = QTime::currentTime();
        QuietHours quiet;
        quiet.enabled = true;
        quiet.startMinute =
            (now.hour() * 60 + now.minute() + QuietHours::kMinutesPerDay - 60) % QuietHours::kMinutesPerDay;
        quiet.endMinute = (now.hour() * 60 + now.minute() + 60) % QuietHours::kMinutesPerDay;
        QVERIFY(quiet.write(*Preferences::global()));
        const auto restore = qScopeGuard([] {
            QuietHours off;
            off.write(*Preferences::global());
            HeldToasts::global().clear();
            NotificationSettings::global().setChannelLevel(21, ChannelLevel::All); // its reminders end
            NotificationSettings::global().setChannelLevel(23, ChannelLevel::All);
        });
        QVERIFY(NotificationSettings::global().setChannelLevel(21, ChannelLevel::Urgent));
        QVERIFY(NotificationSettings::global().setChannelLevel(23, ChannelLevel::Muted));
        const qsizetype before = m_session->toasts().size();
        show(QStringLiteral("ICU"), QStringLiteral("ผู้ป่วยวิกฤต เตียง 4"), 21, 1);
        show(QStringLiteral("ข่าวทั่วไป"), QStringLiteral("ประชุมพรุ่งนี้"), 22, 1);
        show(QStringLiteral("โรงอาหาร"), QStringLiteral("เมนูวันนี้"), 23, 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_session->toasts().size(), before + 1, 5000);
        QTest::qWait(700);
        QCOMPARE(m_session->toasts().size(), before + 1);
        const QStringList fields = m_session->toasts().last().split(QLatin1Char('\t'));
        QCOMPARE(fields.value(1), QStringLiteral("ICU"));
        QCOMPARE(fields.value(4), QStringLiteral("CRITICAL"));
        QCOMPARE(fields.value(6), QStringLiteral("0")); // stays until the user acts
        QCOMPARE(HeldToasts::global().heldCount(), 1);  // the ordinary channel waits; the muted one is gone
        QCOMPARE(HeldToasts::global().held().at(0).channelId, 22);
        QCOMPARE(UrgentReminders::global().channels(), QList<qint64>{21});
    }

    // An urgent channel's toast comes again until the channel is opened (at most six times); then
    // the reminders end. A channel of every notice is never reminded of.
    void urgentChannelsAreRemindedUntilOpened() {
        NotifierController *notifier = notifierWith({31, 32});
        UrgentReminders &reminders = UrgentReminders::global();
        reminders.setIntervalMs(300);
        const auto restore = qScopeGuard([&reminders] {
            reminders.setIntervalMs(UrgentReminders::kIntervalMs);
            reminders.stopAll();
            NotificationSettings::global().setChannelLevel(31, ChannelLevel::All);
        });
        QVERIFY(NotificationSettings::global().setChannelLevel(31, ChannelLevel::Urgent));
        const qsizetype before = m_session->toasts().size();
        show(QStringLiteral("ICU"), QStringLiteral("ผู้ป่วยวิกฤต เตียง 4"), 31, 1);
        show(QStringLiteral("ข่าวทั่วไป"), QStringLiteral("ประชุมพรุ่งนี้"), 32, 1);
        QCOMPARE(reminders.channels(), QList<qint64>{31});
        QTRY_VERIFY_WITH_TIMEOUT(reminders.shown(31) >= 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->toasts().size() >= before + 3,
                                 5000); // the toast and two reminders
        for (const QString &toast : m_session->toasts().mid(before)) {
            const QStringList fields = toast.split(QLatin1Char('\t'));
            if (fields.value(1) == QLatin1String("ICU"))
                QCOMPARE(fields.value(4), QStringLiteral("CRITICAL"));
        }
        notifier->tapChannel(31); // opened: no more
        QVERIFY(reminders.channels().isEmpty());
        const qsizetype after = m_session->toasts().size();
        QTest::qWait(1000);
        QCOMPARE(m_session->toasts().size(), after);
    }

    // Which sound comes with which toast, heard through the player's interface (no speakers needed):
    // the new-message event for an urgent channel always, for a channel of every notice only with
    // sounds on, never for a muted one. The server here (dunst) plays no sounds: the client does.
    void soundsAsTheLevelsAndSettingSay_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("soundsOn");
        QTest::addColumn<int>("played");
        QTest::newRow("all, sounds off") << "all" << false << 0;
        QTest::newRow("all, sounds on") << "all" << true << 1;
        QTest::newRow("urgent, sounds off") << "urgent" << false << 1;
        QTest::newRow("muted, sounds on") << "muted" << true << 0;
    }
    void soundsAsTheLevelsAndSettingSay() {
        QFETCH(QString, level);
        QFETCH(bool, soundsOn);
        QFETCH(int, played);
        struct Recording final : SoundPlayer {
            QStringList events;
            bool play(const QString &eventId) override {
                events << eventId;
                return true;
            }
        } recording;
        SoundPlayer::setGlobal(&recording);
        NotificationSettings &settings = NotificationSettings::global();
        const auto restore = qScopeGuard([&settings] {
            SoundPlayer::setGlobal(nullptr);
            settings.setSoundsOn(false);
            settings.setChannelLevel(41, ChannelLevel::All);
            UrgentReminders::global().stopAll();
        });
        QVERIFY(settings.setSoundsOn(soundsOn));
        QVERIFY(settings.setChannelLevel(41, NotificationSettings::levelNamed(level)));
        const qsizetype before = m_session->toasts().size();
        show(QStringLiteral("หอผู้ป่วย 4"), QStringLiteral("แจ้งย้ายเตียง"), 41, 1);
        if (level != QLatin1String("muted"))
            QTRY_COMPARE_WITH_TIMEOUT(m_session->toasts().size(), before + 1, 5000);
        QTest::qWait(300);
        QCOMPARE(recording.events, QStringList(played, QString::fromLatin1(SoundPlayer::kNewMessage)));
    }

    // The real player on a machine without an audio device or sound theme: one log line for the run,
    // nothing the user sees.
    void noAudioDeviceCostsOneLogLine() {
        LogCapture log;
        const int overlays = OverlayService::global().count();
        SoundPlayer::global().play(QString::fromLatin1(SoundPlayer::kNewMessage));
        SoundPlayer::global().play(QString::fromLatin1(SoundPlayer::kNewMessage));
        QVERIFY(log.count(QStringLiteral("No sound can be played")) <= 1);
        QCOMPARE(OverlayService::global().count(), overlays);
    }

    // A burst of 300 join requests becomes a few toasts and one that counts the rest; an urgent
    // notice sent right after it is on screen before that count, not behind 300 toasts.
    void anUrgentNoticeJumpsABurstOfAlerts() {
        QVERIFY(NotificationSettings::global().setChannelLevel(61, ChannelLevel::Urgent));
        const auto restore = qScopeGuard([] {
            NotificationSettings::global().setChannelLevel(61, ChannelLevel::All);
            UrgentReminders::global().stopAll();
        });
        const qsizetype before = m_session->toasts().size();
        QLoggingCategory::setFilterRules(QStringLiteral("NOTIFICATION.info=false"));
        for (int i = 0; i < 300; ++i)
            show(QStringLiteral("ขอเข้าร่วมกลุ่ม"), QStringLiteral("คุณคนที่ %1 ขอเข้าร่วมกลุ่ม วอร์ด %2").arg(i).arg(i),
                 1000 + i, std::nullopt, true);
        show(QStringLiteral("ICU"), QStringLiteral("ผู้ป่วยวิกฤต เตียง 4"), 61, 1);
        QLoggingCategory::setFilterRules(QString());
        const auto shown = [&] { return m_session->toasts().mid(before); };
        QTRY_VERIFY_WITH_TIMEOUT(shown().filter(QStringLiteral("รายการ")).size() == 1, 10000);
        QVERIFY(waitIdle(10000));
        const QStringList toasts = shown();
        QVERIFY2(toasts.size() <= AlertBurstLimits::kPerSecond + 2, qPrintable(toasts.join('\n')));
        const qsizetype urgent = toasts.indexOf(QRegularExpression(QStringLiteral("^[^\t]*\tICU\t.*")));
        const qsizetype summary = toasts.indexOf(QRegularExpression(QStringLiteral(".*รายการ.*")));
        QVERIFY2(urgent >= 0 && urgent < summary, qPrintable(toasts.join('\n')));
        QVERIFY2(toasts.at(summary).contains(
                     QStringLiteral("คำขอเข้าร่วมใหม่ %1 รายการ").arg(300 - AlertBurstLimits::kPerSecond)),
                 qPrintable(toasts.at(summary)));
    }

    void aBurstEndsWithTheNewestToastOfEachChannel() {
        constexpr int kChannels = 12, kNotices = 3000;
        const qint64 shownBefore = DesktopNotifications::global().shownCount();
        QLoggingCategory::setFilterRules(QStringLiteral("NOTIFICATION.info=false")); // three lines a toast
        for (int i = 0; i < kNotices; ++i) {
            show(QStringLiteral("burst-%1").arg(i % kChannels), QStringLiteral("notice %1").arg(i),
                 200 + i % kChannels, 1);
            QVERIFY(DesktopNotifications::global().pending() <= kChannels);
            if (i % 30 == 29)
                QTest::qWait(10); // about 3,000 a second, with the event loop running between
        }
        QVERIFY(waitIdle(30000));
        QLoggingCategory::setFilterRules(QString());
        const qint64 shown = DesktopNotifications::global().shownCount() - shownBefore;
        QVERIFY2(shown >= kChannels && shown < kNotices, qPrintable(QString::number(shown)));
        // The last toast the server showed for each channel is that channel's newest notice.
        const auto newestOnScreen = [&] {
            QHash<QString, QString> last;
            for (const QString &line : m_session->toasts()) {
                const QStringList f = line.split(QLatin1Char('\t'));
                if (f.value(1).startsWith(QLatin1String("burst-")))
                    last.insert(f.value(1), f.value(2));
            }
            for (int c = 0; c < kChannels; ++c) {
                const int newest = kNotices - kChannels + c;
                if (last.value(QStringLiteral("burst-%1").arg(c)) != QStringLiteral("notice %1").arg(newest))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(newestOnScreen(), 10000);
    }
};

QTEST_GUILESS_MAIN(TestToasts)
#include "tst_toasts.moc"
