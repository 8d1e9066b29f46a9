// The settings page end to end: a signed-in client in this process against a private reference
// backend and the broker, with a real notification server for the toasts. Notifications switched
// off, quiet hours, and a sign-out that leaves nothing of the session behind.

#include "../../common/end_to_end.h"
#include "../../common/log_capture.h"
#include "../../common/notifier_access.h"
#include "../../common/overlay_helpers.h"
#include "../../common/test_support.h"

#include "core/preferences.h"
#include "core/qml_engine.h"
#include "modules/alert/controllers/alert_controller.h"
#include "modules/home/controllers/home_controller.h"
#include "modules/notifier/controllers/notifier_controller.h"
#include "modules/setting/controllers/setting_controller.h"
#include "modules/sign_in/controllers/sign_out.h"
#include "services/alert_store/alert_box.h"
#include "services/notifications/notification_settings.h"
#include "services/notifications/quiet_hours.h"
#include "services/notifications/show_notification.h"
#include "services/overlay/overlay_service.h"
#include "services/stomp/stomp_client.h"
#include "services/stomp/stomp_foreground.h"
#include "services/updater/updater_controller.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

namespace {
constexpr qint64 kMe = 2;           // ธนากร วัฒนกุล
constexpr qint64 kInternal = 1;     // an internal channel he follows
constexpr qint64 kProbeChannel = 3; // public, followed
} // namespace

class TestSettingsEndToEnd : public QObject {
    Q_OBJECT

    EndToEnd m_e2e;
    DevBackend &m_backend = m_e2e.backend;
    QDateTime m_clock;

    NotifierController &notifier() { return *Registry::global().find<NotifierController>(); }
    SettingController &setting() { return *Registry::global().find<SettingController>(); }
    HomeController &home() { return *Registry::global().find<HomeController>(); }
    QQuickItem *item(const QString &name) const { return m_e2e.item(name); }
    void tap(QQuickItem *target) { clickItem(m_e2e.window, target); }
    QString prefsPath() const { return m_e2e.dataFolder() + QStringLiteral("/preferences.json"); }
    std::shared_ptr<Subscribe> entryOf(qint64 channelId) {
        for (const PagedList<Subscribe> *list :
             {&notifier().publicChannelPages(), &notifier().internalChannelPages()})
            for (const auto &s : list->items())
                if (s->channelId == channelId)
                    return s;
        return nullptr;
    }
    qint64 unread(qint64 channelId) {
        const auto e = entryOf(channelId);
        return e ? e->unreadCount.value_or(0) : -1;
    }
    /// Waits for the home screen with its lists and a broker client that gets notices.
    bool homeIsLive() {
        if (!QTest::qWaitFor(
                [&] {
                    return Registry::global().isRegistered<NotifierController>() &&
                           notifier().publicChannelPages().hasItemList() &&
                           notifier().internalChannelPages().hasItemList();
                },
                10000))
            return false;
        if (!QTest::qWaitFor([] { return stompForegroundClient().state() == StompClient::State::Connected; },
                             15000))
            return false;
        // A notice sent before the broker holds the subscription is not delivered: probe until one
        // arrives.
        const qint64 before = unread(kProbeChannel);
        return m_e2e.postUntil(kProbeChannel, QStringLiteral("probe"),
                               [&] { return unread(kProbeChannel) > before; });
    }
    void showSettings() {
        home().navigationBottomTapped(HomeController::SettingPage);
        QTRY_VERIFY(item(QStringLiteral("settingView")));
    }
    QStringList channelNames() {
        QStringList names;
        for (const PagedList<Subscribe> *list :
             {&notifier().publicChannelPages(), &notifier().internalChannelPages()})
            for (const auto &s : list->items())
                if (s->channelName)
                    names << *s->channelName;
        return names;
    }
    static bool signOutDialogOpen() {
        const QList<QVariantMap> entries = OverlayService::global().entries();
        return std::any_of(entries.begin(), entries.end(), [](const QVariantMap &e) {
            return e.value(QStringLiteral("name")) == QLatin1String("ConfirmSignOutWidget");
        });
    }
    QByteArray readFile(const QString &path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    // A script error of a view is a fault of that view, even when the screen still looks right.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError"))); }

    void initTestCase() {
        if (const QString missing = m_e2e.startDesktop(); !missing.isEmpty())
            OVU_PEER_MISSING(qPrintable(missing));
        QVERIFY(m_e2e.startClient(kMe));
        QVERIFY(homeIsLive());
        HeldToasts::global().setClock(
            [this] { return m_clock.isValid() ? m_clock : QDateTime::currentDateTime(); });
        showSettings();
    }
    void cleanupTestCase() {
        HeldToasts::global().setClock({});
        m_e2e.stop();
    }

    // Who is signed in, the version, and the switch on when nothing was stored; the version card
    // runs an update check.
    void thePage() {
        QTRY_COMPARE(item(QStringLiteral("settingAccountCard"))->property("label").toString(),
                     QStringLiteral("ID: 2"));
        QCOMPARE(item(QStringLiteral("settingVersionCard"))->property("label").toString(),
                 QStringLiteral("Version " OVU_VERSION " (" OVU_BUILD_NUMBER ")"));
        QVERIFY(!Preferences::global()->containsKey(QLatin1String(Preferences::kNotificationsEnabled)));
        QVERIFY(item(QStringLiteral("settingNotificationSwitch"))->property("checked").toBool());
        const int checks = Registry::global().find<UpdaterController>()->checksStarted();
        tap(item(QStringLiteral("settingVersionCard")));
        QTRY_COMPARE(Registry::global().find<UpdaterController>()->checksStarted(), checks + 1);
        // The update host offers this very version: the user is told so.
        QTRY_COMPARE_WITH_TIMEOUT(OverlayService::global().count(), 1, 10000);
        QCOMPARE(OverlayService::global()
                     .entries()
                     .constFirst()
                     .value(QStringLiteral("properties"))
                     .toMap()
                     .value(QStringLiteral("message")),
                 QStringLiteral("You're already using the latest version."));
        OverlayService::global().closeTopmost();
        tap(item(QStringLiteral("settingPrivacyCard"))); // no action
        QCOMPARE(OverlayService::global().count(), 0);
    }

    // Switched off: a notice raises its count but gives no toast; the switch stays off in the next
    // run, as do the sound switch and a channel's level.
    void notificationsOff() {
        tap(item(QStringLiteral("settingSoundSwitch")));
        QTRY_VERIFY(setting().soundsOn());
        QVERIFY(notifier().setChannelLevel(kInternal, QStringLiteral("urgent")));
        tap(item(QStringLiteral("settingNotificationSwitch")));
        QTRY_VERIFY(!setting().isEnableNotification());
        QCOMPARE(Preferences::global()->getBool(QLatin1String(Preferences::kNotificationsEnabled)), false);

        const qsizetype toasts = m_e2e.desktop->toasts().size();
        const qint64 before = unread(kInternal);
        QCOMPARE(m_e2e.post(kInternal, QStringLiteral("แจ้งปิดระบบชั่วคราว")), 201);
        QTRY_VERIFY_WITH_TIMEOUT(unread(kInternal) > before, 10000);
        QTest::qWait(1500); // time for a toast that should not come
        QVERIFY(!m_e2e.toastSince(QStringLiteral("แจ้งปิดระบบชั่วคราว"), toasts));

        QVERIFY(m_e2e.restartClient(std::nullopt));
        QVERIFY(homeIsLive());
        showSettings();
        QTRY_VERIFY(!item(QStringLiteral("settingNotificationSwitch"))->property("checked").toBool());
        QVERIFY(!setting().isEnableNotification());
        QVERIFY(item(QStringLiteral("settingSoundSwitch"))->property("checked").toBool());
        QCOMPARE(notifier().channelLevel(kInternal), QStringLiteral("urgent"));

        tap(item(QStringLiteral("settingNotificationSwitch")));
        QTRY_VERIFY(setting().isEnableNotification());
        const qsizetype again = m_e2e.desktop->toasts().size();
        QCOMPARE(m_e2e.post(kInternal, QStringLiteral("เปิดระบบแล้ว")), 201);
        QTRY_VERIFY_WITH_TIMEOUT(m_e2e.toastSince(QStringLiteral("เปิดระบบแล้ว"), again), 10000);
        // Back to the defaults for the tests that follow.
        QVERIFY(notifier().setChannelLevel(kInternal, QStringLiteral("all")));
        tap(item(QStringLiteral("settingSoundSwitch")));
        QTRY_VERIFY(!setting().soundsOn());
    }

    // Quiet hours set on the page: notices during the period give no toast but raise their counts;
    // at its end each channel gets one summary toast.
    void quietHours() {
        m_clock = QDateTime(QDate::currentDate(), QTime(23, 10));
        QQuickItem *start = item(QStringLiteral("settingQuietHoursStart"));
        QQuickItem *end = item(QStringLiteral("settingQuietHoursEnd"));
        QVERIFY(start && end);
        // Text that is no time stores nothing and says so.
        start->setProperty("text", QStringLiteral("25:00"));
        QMetaObject::invokeMethod(start, "editingFinished");
        QTRY_VERIFY(item(QStringLiteral("settingQuietHoursError")));
        QVERIFY(!Preferences::global()->containsKey(QLatin1String(QuietHours::kStartKey)));
        start->setProperty("text", QStringLiteral("22:00"));
        end->setProperty("text", QStringLiteral("06:30"));
        QMetaObject::invokeMethod(end, "editingFinished");
        tap(item(QStringLiteral("settingQuietHoursSwitch")));
        QTRY_VERIFY(setting().quietHoursEnabled());
        QVERIFY(!item(QStringLiteral("settingQuietHoursError")));
        const QuietHours stored = QuietHours::read(Preferences::global());
        QVERIFY(stored.enabled);
        QCOMPARE(stored.startMinute, 22 * 60);
        QCOMPARE(stored.endMinute, 6 * 60 + 30);

        const auto internal = entryOf(kInternal);
        const auto probe = entryOf(kProbeChannel);
        QVERIFY(internal && probe && internal->channelName && probe->channelName);
        const qsizetype toasts = m_e2e.desktop->toasts().size();
        const qint64 internalBefore = unread(kInternal);
        const qint64 probeBefore = unread(kProbeChannel);
        QCOMPARE(m_e2e.post(kInternal, QStringLiteral("เวรดึก 1")), 201);
        QCOMPARE(m_e2e.post(kInternal, QStringLiteral("เวรดึก 2")), 201);
        QCOMPARE(m_e2e.post(kProbeChannel, QStringLiteral("เวรดึก 3")), 201);
        QTRY_VERIFY_WITH_TIMEOUT(
            unread(kInternal) >= internalBefore + 2 && unread(kProbeChannel) > probeBefore, 10000);
        QTRY_VERIFY(HeldToasts::global().heldCount() >= 3);
        QTest::qWait(1000);
        QVERIFY(!m_e2e.toastSince(QStringLiteral("เวรดึก"), toasts));

        // Morning: the next check (the timer's, or a new notice's) sums up.
        m_clock = QDateTime(QDate::currentDate().addDays(1), QTime(6, 31));
        HeldToasts::global().check();
        QTRY_VERIFY_WITH_TIMEOUT(
            m_e2e.toastSince(QStringLiteral("ประกาศใหม่ 2 รายการใน ") + *internal->channelName, toasts),
            10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_e2e.toastSince(QStringLiteral("ประกาศใหม่ 1 รายการใน ") + *probe->channelName, toasts), 10000);
        QCOMPARE(HeldToasts::global().heldCount(), 0);
        m_clock = QDateTime();
        tap(item(QStringLiteral("settingQuietHoursSwitch")));
        QTRY_VERIFY(!setting().quietHoursEnabled());
    }

    // Levels end to end: a muted channel's notice raises its count but gives no toast; an urgent
    // channel's notice comes through quiet hours as a critical toast with no expiry, and comes again
    // until the channel is opened.
    void channelLevels() {
        QVERIFY(notifier().activeChannelID() != kInternal); // not the channel on screen
        UrgentReminders &reminders = UrgentReminders::global();
        const auto restore = qScopeGuard([this, &reminders] {
            reminders.setIntervalMs(UrgentReminders::kIntervalMs);
            reminders.stopAll();
            notifier().setChannelLevel(kInternal, QStringLiteral("all"));
            QuietHours off = NotificationSettings::global().quietHours();
            off.enabled = false;
            NotificationSettings::global().setQuietHours(off);
            m_clock = QDateTime();
        });
        const qsizetype toasts = m_e2e.desktop->toasts().size();
        QVERIFY(notifier().setChannelLevel(kInternal, QStringLiteral("muted")));
        const qint64 before = unread(kInternal);
        QCOMPARE(m_e2e.post(kInternal, QStringLiteral("ปิดเสียงทดสอบ")), 201);
        QTRY_VERIFY_WITH_TIMEOUT(unread(kInternal) > before, 10000);
        QTest::qWait(1500); // time for a toast that should not come
        QVERIFY(!m_e2e.toastSince(QStringLiteral("ปิดเสียงทดสอบ"), toasts));

        QVERIFY(notifier().setChannelLevel(kInternal, QStringLiteral("urgent")));
        reminders.setIntervalMs(700);
        QuietHours night;
        night.enabled = true;
        night.startMinute = 22 * 60;
        night.endMinute = 6 * 60;
        QVERIFY(NotificationSettings::global().setQuietHours(night));
        m_clock = QDateTime(QDate::currentDate(), QTime(23, 30));
        QVERIFY(HeldToasts::global().isQuietNow());
        const qsizetype urgentFrom = m_e2e.desktop->toasts().size();
        QCOMPARE(m_e2e.post(kInternal, QStringLiteral("ด่วนทดสอบ")), 201);
        QTRY_VERIFY_WITH_TIMEOUT(m_e2e.toastSince(QStringLiteral("ด่วนทดสอบ"), urgentFrom), 10000);
        const QStringList shown = m_e2e.desktop->toasts().mid(urgentFrom);
        const auto urgent = std::find_if(shown.cbegin(), shown.cend(), [](const QString &t) {
            return t.contains(QStringLiteral("ด่วนทดสอบ"));
        });
        const QStringList fields = urgent->split(QLatin1Char('\t'));
        QCOMPARE(fields.value(4), QStringLiteral("CRITICAL"));
        QCOMPARE(fields.value(6), QStringLiteral("0")); // stays until the user acts
        QTRY_VERIFY_WITH_TIMEOUT(reminders.shown(kInternal) >= 1, 5000);
        notifier().setActiveChannelID(kInternal, 2); // opened: no more reminders
        QVERIFY(reminders.channels().isEmpty());
    }

    // Cancelling the confirmation, or tapping outside it, changes nothing.
    void signOutCancelled() {
        const QByteArray prefsBefore = readFile(prefsPath());
        QVERIFY(prefsBefore.contains("\"jwt\""));
        for (const bool outside : {false, true}) {
            tap(item(QStringLiteral("settingSignOutCard")));
            QTRY_VERIFY(signOutDialogOpen());
            QTRY_VERIFY(item(QStringLiteral("signOutAnimation")));
            QCOMPARE(item(QStringLiteral("confirmMessage"))->property("text").toString(),
                     QStringLiteral("คุณต้องการออกจากระบบหรือไม่ ?"));
            // The configured address answers: its animation plays.
            QTRY_COMPARE(item(QStringLiteral("signOutAnimation"))->property("loadedSource").toUrl(),
                         AppConfig::global().signOutAnimationUrl);
            if (outside)
                QTest::mouseClick(m_e2e.window, Qt::LeftButton, {}, QPoint(5, 5));
            else
                tap(item(QStringLiteral("confirmCancel")));
            QTRY_VERIFY(!signOutDialogOpen());
            QCOMPARE(Router::global().currentRoute(), QStringLiteral("/home"));
            QVERIFY(stompWebSocketIsActive());
        }
        QCOMPARE(readFile(prefsPath()), prefsBefore);
    }

    // Confirmed, with a token renewal armed and a feed's request on its way: the sign-in screen, and
    // nothing of the session left in the preferences, the alert store and its journal, the broker or
    // the browser's folder; the late answer stores no token. Signing in again starts afresh.
    void signOutLeavesNothing() {
        const QStringList names = channelNames();
        QVERIFY(!names.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(boxAlerts()->count() > 0, 10000); // the unread summaries of the notices
        // This client is the broker's only subscriber in this test (the backend only publishes).
        const auto queues = TestBroker::fromEnvironment()->subscriptionQueues();
        QVERIFY(queues && !queues->isEmpty());
        // What the browser of an earlier sign-in kept.
        const QString browser = SignInController::browserDataFolder();
        QVERIFY(QDir().mkpath(browser + QStringLiteral("/Default")));
        QFile cookies(browser + QStringLiteral("/Cookies"));
        QVERIFY(cookies.open(QIODevice::WriteOnly));
        cookies.write("moph_sso=abc");
        cookies.close();

        // An animation host that fails: the dialog plays its own animation.
        QCOMPARE(m_backend
                     .dev("POST", QStringLiteral("/dev/fail-next"),
                          QJsonObject{{QStringLiteral("path"), QStringLiteral("/animations/sign-out.json")},
                                      {QStringLiteral("status"), 503}})
                     .status,
                 200);
        // The user's own choices: they go with the rest.
        tap(item(QStringLiteral("settingSoundSwitch")));
        QTRY_VERIFY(setting().soundsOn());
        QVERIFY(notifier().setChannelLevel(kInternal, QStringLiteral("muted")));
        tap(item(QStringLiteral("settingSignOutCard")));
        QTRY_VERIFY(signOutDialogOpen());
        QTRY_COMPARE(item(QStringLiteral("signOutAnimation"))->property("loadedSource").toUrl(),
                     QUrl(QStringLiteral("qrc:/assets/lotties/sign_out.json")));

        LogCapture log;
        QCOMPARE(m_backend.dev("POST", QStringLiteral("/dev/refresh-token")).status, 200);
        notifier().setActiveChannelID(kProbeChannel, 1);
        tap(item(QStringLiteral("confirmAccept")));
        QTRY_COMPARE(Router::global().currentRoute(), QStringLiteral("/sign-in"));
        QTRY_VERIFY(item(QStringLiteral("signInProviderButton")));
        QVERIFY(!Registry::global().find<SignInController>()->isSignedIn());
        QVERIFY(!stompWebSocketIsActive());
        // Whatever still answers belongs to an ended session (the race itself is a unit test's).
        QTest::qWait(1000);

        const QByteArray prefsText = readFile(prefsPath());
        QCOMPARE(QJsonDocument::fromJson(prefsText).object(), QJsonObject());
        QVERIFY(!prefsText.contains("jwt"));
        QCOMPARE(Registry::global().find<Endpoint>()->jwt(), QString());

        QCOMPARE(boxAlerts()->count(), 0);
        for (const QString &file :
             {QStringLiteral("/alertBox.sqlite"), QStringLiteral("/alertBox.sqlite-wal")}) {
            const QByteArray bytes = readFile(m_e2e.dataFolder() + file);
            for (const QString &text : names + QStringList{QStringLiteral("เวรดึก"), QStringLiteral("probe")})
                QVERIFY2(!bytes.contains(text.toUtf8()), qPrintable(file + QStringLiteral(" holds ") + text));
        }
        QVERIFY(!QFile::exists(browser));
        // The avatars drawn for the screens (their addresses carry names) went with the session.
        QDirIterator cached(imageCacheDirectory(), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(!cached.hasNext(), qPrintable(cached.hasNext() ? cached.next() : QString()));
        QVERIFY(!QFile::exists(signOut::pendingMarkPath()));
        QTRY_VERIFY_WITH_TIMEOUT(TestBroker::fromEnvironment()
                                     ->subscriptionQueues()
                                     .value_or(QStringList{QStringLiteral("?")})
                                     .isEmpty(),
                                 15000);
        QVERIFY(!log.text().contains(QStringLiteral("API Error")));

        // Signing in again: notifications on, quiet hours off, sounds off, every channel at its
        // default level, an empty inbox.
        QVERIFY(m_e2e.restartClient(kMe));
        QCOMPARE(boxAlerts()->count(), 0);
        QCOMPARE(Registry::global().find<AlertController>()->alerts().size(), 0);
        showSettings();
        QTRY_VERIFY(item(QStringLiteral("settingNotificationSwitch"))->property("checked").toBool());
        QVERIFY(!item(QStringLiteral("settingSoundSwitch"))->property("checked").toBool());
        QCOMPARE(notifier().channelLevel(kInternal), QStringLiteral("all"));
        QVERIFY(!setting().quietHoursEnabled());
    }

    // One refusal of the token (a gateway's, a proxy's) ends nothing: the request is asked again and
    // its answer used; the session, its alerts and its settings stay, and no error is shown.
    void aSingleRefusalKeepsTheSession() {
        QVERIFY(m_e2e.restartClient(kMe));
        QTRY_COMPARE(Router::global().currentRoute(), QStringLiteral("/home"));
        AlertBoxHive invitation; // it exists only in this store
        invitation.id = QStringLiteral("kept-invitation");
        invitation.alertType = QStringLiteral("INVITE_JOIN_CHANNEL");
        invitation.createdAt = DateTime(QDateTime::currentDateTimeUtc());
        invitation.data = QJsonObject{{QStringLiteral("channelId"), 5}};
        invitation.userId = kMe;
        QVERIFY(boxAlerts()->put(invitation.id, invitation));
        const int alerts = int(boxAlerts()->count());
        const auto listRequests = [this] { return int(m_backend.output().count("Get /api/v1/subscribes")); };
        const int requests = listRequests();
        QCOMPARE(m_backend
                     .dev("POST", QStringLiteral("/dev/fail-next"),
                          QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/v1/subscribes")},
                                      {QStringLiteral("status"), 401},
                                      {QStringLiteral("count"), 1}})
                     .status,
                 200);
        NotifierControllerTestAccess::internalList(notifier()).refresh();
        QTRY_VERIFY_WITH_TIMEOUT(listRequests() >= requests + 2, 10000); // refused, then asked again
        QTRY_VERIFY_WITH_TIMEOUT(NotifierControllerTestAccess::internalList(notifier()).rowCount() > 0,
                                 10000);
        QTest::qWait(1500); // past the error dialog's second
        QCOMPARE(Router::global().currentRoute(), QStringLiteral("/home"));
        QVERIFY(Registry::global().find<SignInController>()->isSignedIn());
        QCOMPARE(int(boxAlerts()->count()), alerts);
        QVERIFY(snackbarTexts().filter(QStringLiteral("เซสชันสิ้นสุดแล้ว")).isEmpty());
        for (const QVariantMap &e : OverlayService::global().entries())
            QVERIFY2(e.value(QStringLiteral("name")) != QStringLiteral("ApiErrorDialog"), "an error dialog");
    }

    // A token the backend no longer takes (revoked, or expired and not renewed): the user is told once
    // and is back at sign-in with nothing of the session kept, instead of an error dialog per request.
    void aRefusedTokenEndsTheSession() {
        QVERIFY(m_e2e.restartClient(kMe));
        QTRY_COMPARE(Router::global().currentRoute(), QStringLiteral("/home"));
        QCOMPARE(m_backend
                     .dev("POST", QStringLiteral("/dev/fail-next"),
                          QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/v1/subscribes")},
                                      {QStringLiteral("status"), 401},
                                      {QStringLiteral("count"), 100}}) // refused whenever asked
                     .status,
                 200);
        notifier().refreshBoth();
        NotifierControllerTestAccess::internalList(notifier()).loadNextPage();
        NotifierControllerTestAccess::publicList(notifier()).loadNextPage();
        QTRY_COMPARE_WITH_TIMEOUT(Router::global().currentRoute(), QStringLiteral("/sign-in"), 10000);
        QTest::qWait(1500); // past the error dialog's second
        QCOMPARE(snackbarTexts().filter(QStringLiteral("เซสชันสิ้นสุดแล้ว")).size(), 1);
        for (const QVariantMap &e : OverlayService::global().entries())
            QVERIFY2(e.value(QStringLiteral("name")) != QStringLiteral("ApiErrorDialog"), "an error dialog");
        QVERIFY(!Registry::global().find<SignInController>()->isSignedIn());
        QVERIFY(!readFile(prefsPath()).contains("jwt"));
        QCOMPARE(boxAlerts()->count(), 0);
        QVERIFY(!stompWebSocketIsActive());
    }
};

QTEST_MAIN(TestSettingsEndToEnd)
#include "tst_settings_e2e.moc"
