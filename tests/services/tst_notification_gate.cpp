// The notification gate: for a notice or an alert, from its channel's level, the user's switch and
// sound setting, quiet hours and what the window shows, whether a toast shows now, waits for the end
// of quiet hours or never comes, and how loud it is. And the settings it reads: kept over a restart,
// gone with the rest of the user's preferences at sign-out. And what the desktop then gets: the
// toasts, their loudness, the quiet-hours summaries and the reminders, read from a recording sink in
// the desktop service's place.

#include "core/preferences.h"
#include "services/notifications/notification_gate.h"
#include "services/notifications/notification_settings.h"
#include "services/notifications/quiet_hours.h"
#include "services/notifications/show_notification.h"
#include "services/notifications/toast_sink.h"

#include "../common/log_capture.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Test columns hold their values in QVariant, so both types have to be known to the meta-type
// system before addColumn and QFETCH use them. The macro belongs at global scope, outside the
// namespace below.
Q_DECLARE_METATYPE(ChannelLevel)
Q_DECLARE_METATYPE(ToastDecision)

namespace {
using Action = ToastDecision::Action;
constexpr ToastDecision show{Action::Show, false, false, false};
constexpr ToastDecision showWithSound{Action::Show, false, true, false};
constexpr ToastDecision urgent{Action::Show, true, true, true};
constexpr ToastDecision urgentOnScreen{Action::Show, false, true, false};
constexpr ToastDecision hold{Action::Hold, false, false, false};
constexpr ToastDecision drop{Action::Drop, false, false, false};

/// Keeps every toast the gate lets through, as the desktop would get it.
struct RecordingSink final : ToastSink {
    QList<Toast> shown;
    QStringList removed;
    void show(Toast toast) override { shown.append(std::move(toast)); }
    void removeGroup(const QString &group) override { removed.append(group); }
    void closeAll() override { shown.clear(); }
};

/// The columns of what a decision depends on: the channel's level, the kind, the user's switch,
/// quiet hours, sounds and whether the window shows the channel.
void addChoiceColumns() {
    QTest::addColumn<ChannelLevel>("level");
    QTest::addColumn<bool>("isAlert");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("soundsOn");
    QTest::addColumn<bool>("onScreen");
}

ToastContent notice(qint64 channelId) {
    ToastContent content;
    content.title = QStringLiteral("ICU สายธารา");
    content.body = QStringLiteral("**เตียง 12** ต้องการ O2 ด่วน - 15 L/min");
    content.channelId = channelId;
    content.channelTypeId = 2;
    return content;
}
} // namespace

class TestNotificationGate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decisions_data() {
        addChoiceColumns();
        QTest::addColumn<bool>("own");
        QTest::addColumn<ToastDecision>("expected");
        const auto row = [](const char *name, ChannelLevel level, bool isAlert, bool switchOn, bool quiet,
                            bool soundsOn, bool onScreen, bool own, ToastDecision expected) {
            QTest::newRow(name) << level << isAlert << switchOn << quiet << soundsOn << onScreen << own
                                << expected;
        };
        using L = ChannelLevel;
        //   name                                         level      alert  switch quiet  sound  screen own
        row("all: shown", L::All, false, true, false, false, false, false, show);
        row("all, sounds on: with a sound", L::All, false, true, false, true, false, false, showWithSound);
        row("all, open on screen: shown as before", L::All, false, true, false, false, true, false, show);
        row("all, quiet hours: held", L::All, false, true, true, true, false, false, hold);
        row("all, switched off: dropped", L::All, false, false, false, true, false, false, drop);
        row("all, own notice: dropped", L::All, false, true, false, true, false, true, drop);
        row("muted: dropped", L::Muted, false, true, false, true, false, false, drop);
        row("muted, quiet hours: not held for later", L::Muted, false, true, true, true, false, false, drop);
        row("urgent: stays, sounds, reminds", L::Urgent, false, true, false, false, false, false, urgent);
        row("urgent, quiet hours: through", L::Urgent, false, true, true, false, false, false, urgent);
        row("urgent, on screen: sounds, no reminder", L::Urgent, false, true, false, false, true, false,
            urgentOnScreen);
        row("urgent, switched off: off means off", L::Urgent, false, false, true, true, false, false, drop);
        row("urgent, own notice: dropped", L::Urgent, false, true, false, false, false, true, drop);
        row("alert: shown", L::All, true, true, false, false, false, false, show);
        row("alert, sounds on: with a sound", L::All, true, true, false, true, false, false, showWithSound);
        row("alert, quiet hours: held", L::All, true, true, true, false, false, false, hold);
        row("alert, switched off: dropped", L::All, true, false, false, false, false, false, drop);
        row("alert of a muted channel: still shown", L::Muted, true, true, false, false, false, false, show);
        row("alert of an urgent channel: not urgent, held in quiet hours", L::Urgent, true, true, true, false,
            false, false, hold);
        row("alert naming the user: 'own' is for notices only", L::All, true, true, false, false, false, true,
            show);
    }
    void decisions() {
        QFETCH(ChannelLevel, level);
        QFETCH(bool, isAlert);
        QFETCH(bool, switchOn);
        QFETCH(bool, quiet);
        QFETCH(bool, soundsOn);
        QFETCH(bool, onScreen);
        QFETCH(bool, own);
        QFETCH(ToastDecision, expected);
        ToastRequest request;
        request.level = level;
        request.isAlert = isAlert;
        request.notificationsOn = switchOn;
        request.quietNow = quiet;
        request.soundsOn = soundsOn;
        request.windowShowsChannel = onScreen;
        request.ownNotice = own;
        const ToastDecision decided = decideToast(request);
        QVERIFY2(decided == expected, decided.reason);
        QVERIFY(*decided.reason != '\0'); // every decision says why in the log
    }

    void initTestCase() { QStandardPaths::setTestModeEnabled(true); } // the toast icon's folder

    void init() {
        m_dir.emplace();
        Preferences::setGlobal(std::make_unique<Preferences>(m_dir->filePath(QStringLiteral("prefs.json"))));
        ToastSink::setGlobal(&m_sink);
        m_sink = {};
        m_quiet = false;
        HeldToasts::global().clear();
        HeldToasts::global().setClock([this] {
            // Inside the 22:00-06:00 period, or well outside it.
            return QDateTime(QDate(2027, 1, 2), m_quiet ? QTime(23, 30) : QTime(12, 0));
        });
        UrgentReminders::global().stopAll();
        UrgentReminders::global().setIntervalMs(UrgentReminders::kIntervalMs);
        setToastContext({});
        setToastActivationHandler({});
    }
    void cleanup() {
        UrgentReminders::global().stopAll();
        HeldToasts::global().clear();
        HeldToasts::global().setClock({});
        ToastSink::setGlobal(nullptr);
        setToastContext({});
        setToastActivationHandler({});
        Preferences::setGlobal(nullptr);
        m_dir.reset();
    }

    // From the user's choices to what the desktop gets: a toast or none, how loud, held for later,
    // reminded of.
    void whatReachesTheDesktop_data() {
        addChoiceColumns();
        QTest::addColumn<int>("toasts");
        QTest::addColumn<bool>("critical");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("reminded");
        const auto row = [](const char *name, ChannelLevel level, bool isAlert, bool switchOn, bool quiet,
                            bool soundsOn, bool onScreen, int toasts, bool critical, bool sound, int held,
                            bool reminded) {
            QTest::newRow(name) << level << isAlert << switchOn << quiet << soundsOn << onScreen << toasts
                                << critical << sound << held << reminded;
        };
        using L = ChannelLevel;
        // Columns: level, alert, switch, quiet, sounds, on screen; toasts, critical, sound, held, reminded.
        row("all: a quiet toast", L::All, false, true, false, false, false, 1, false, false, 0, false);
        row("all, sounds on: it sounds", L::All, false, true, false, true, false, 1, false, true, 0, false);
        row("all, quiet hours: held", L::All, false, true, true, true, false, 0, false, false, 1, false);
        row("muted: nothing", L::Muted, false, true, false, true, false, 0, false, false, 0, false);
        row("muted, quiet hours: not held", L::Muted, false, true, true, true, false, 0, false, false, 0,
            false);
        row("urgent: stays, sounds, reminded", L::Urgent, false, true, false, false, false, 1, true, true, 0,
            true);
        row("urgent, quiet hours: through", L::Urgent, false, true, true, false, false, 1, true, true, 0,
            true);
        row("urgent, on screen: sounds only", L::Urgent, false, true, false, false, true, 1, false, true, 0,
            false);
        row("urgent, switched off: nothing", L::Urgent, false, false, true, true, false, 0, false, false, 0,
            false);
        row("alert of a muted channel: shown", L::Muted, true, true, false, false, false, 1, false, false, 0,
            false);
        row("alert, quiet hours: held", L::Urgent, true, true, true, false, false, 0, false, false, 1, false);
    }
    void whatReachesTheDesktop() {
        QFETCH(ChannelLevel, level);
        QFETCH(bool, isAlert);
        QFETCH(bool, switchOn);
        QFETCH(bool, quiet);
        QFETCH(bool, soundsOn);
        QFETCH(bool, onScreen);
        QFETCH(int, toasts);
        QFETCH(bool, critical);
        QFETCH(bool, sound);
        QFETCH(int, held);
        QFETCH(bool, reminded);
        constexpr qint64 kChannel = 41;
        NotificationSettings &settings = NotificationSettings::global();
        QVERIFY(settings.setChannelLevel(kChannel, level));
        QVERIFY(settings.setNotificationsOn(switchOn));
        QVERIFY(settings.setSoundsOn(soundsOn));
        QVERIFY(settings.setQuietHours({true, QuietHours::kDefaultStart, QuietHours::kDefaultEnd}));
        m_quiet = quiet;
        setToastContext({[onScreen](qint64 channelId) { return onScreen && channelId == kChannel; }});
        ToastContent content = notice(kChannel);
        content.isAlert = isAlert;
        showNotification(content);

        QCOMPARE(m_sink.shown.size(), toasts);
        QCOMPARE(HeldToasts::global().heldCount(), held);
        QCOMPARE(UrgentReminders::global().channels().contains(kChannel), reminded);
        if (toasts == 0)
            return;
        const Toast &toast = m_sink.shown.constFirst();
        QCOMPARE(toast.critical, critical);
        QCOMPARE(toast.sound, sound);
        QCOMPARE(toast.group, QStringLiteral("41"));
        QCOMPARE(toast.title, content.title);
        // Only Markdown's marks go: every word, number and sign of the notice stays.
        QCOMPARE(toast.body, QStringLiteral("เตียง 12 ต้องการ O2 ด่วน - 15 L/min"));
    }

    // Held toasts come as one summary per channel once the period is over, through the same gate.
    void quietHoursEndInOneSummaryPerChannel() {
        NotificationSettings &settings = NotificationSettings::global();
        QVERIFY(settings.setQuietHours({true, QuietHours::kDefaultStart, QuietHours::kDefaultEnd}));
        QVERIFY(settings.setChannelLevel(42, ChannelLevel::Muted));
        m_quiet = true;
        for (int i = 0; i < 3; ++i)
            showNotification(notice(41));
        showNotification(notice(42)); // muted: never summed up
        QCOMPARE(m_sink.shown.size(), 0);
        QCOMPARE(HeldToasts::global().heldCount(), 3);
        m_quiet = false;
        HeldToasts::global().check();
        QCOMPARE(m_sink.shown.size(), 1);
        QCOMPARE(m_sink.shown.constFirst().group, QStringLiteral("41"));
        QCOMPARE(m_sink.shown.constFirst().body, QStringLiteral("ประกาศใหม่ 3 รายการใน ICU สายธารา"));
        QCOMPARE(HeldToasts::global().heldCount(), 0);
    }

    // An urgent channel's toast comes again until the toast is clicked or the channel changes level,
    // at most kMaxReminders times, each time as loud as the first.
    void remindersUntilActedOn_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("clicked") << QStringLiteral("click");
        QTest::newRow("no longer urgent") << QStringLiteral("level");
        QTest::newRow("switched off") << QStringLiteral("switch");
        QTest::newRow("never: at most six") << QString();
    }
    void remindersUntilActedOn() {
        QFETCH(QString, ending);
        constexpr qint64 kChannel = 43;
        QVERIFY(NotificationSettings::global().setChannelLevel(kChannel, ChannelLevel::Urgent));
        std::optional<ToastTarget> opened;
        setToastActivationHandler([&](const ToastTarget &target) { opened = target; });
        UrgentReminders::global().setIntervalMs(20);
        showNotification(notice(kChannel));
        QCOMPARE(m_sink.shown.size(), 1);
        QTRY_COMPARE(m_sink.shown.size(), 3); // two reminders
        for (const Toast &toast : std::as_const(m_sink.shown))
            QVERIFY(toast.critical && toast.sound);
        if (ending == QLatin1String("click")) {
            m_sink.shown.constLast().onEvent(QStringLiteral("activated"));
            QVERIFY(opened && opened->channelId == kChannel && opened->channelTypeId == 2 &&
                    !opened->isAlert);
        } else if (ending == QLatin1String("level")) {
            QVERIFY(NotificationSettings::global().setChannelLevel(kChannel, ChannelLevel::All));
        } else if (ending == QLatin1String("switch")) {
            QVERIFY(NotificationSettings::global().setNotificationsOn(false));
            QTRY_VERIFY(!UrgentReminders::global().channels().contains(kChannel)); // the next one ends it
        } else {
            QTRY_VERIFY(!UrgentReminders::global().channels().contains(kChannel));
            QCOMPARE(m_sink.shown.size(), 1 + UrgentReminders::kMaxReminders);
        }
        QVERIFY(!UrgentReminders::global().channels().contains(kChannel));
        const qsizetype after = m_sink.shown.size();
        QTest::qWait(100); // five intervals: nothing more comes
        QCOMPARE(m_sink.shown.size(), after);
    }

    void settingsSurviveARestartAndGoAtSignOut() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.json"));
        // The store goes into a temporary directory and is installed before the settings are first
        // read, so the test neither reads nor changes the preferences of the person running it.
        Preferences::setGlobal(std::make_unique<Preferences>(file));
        // This reference stays in use while the Preferences behind it are replaced, edited and
        // cleared. The later checks therefore need the settings to follow the current global store
        // and not values remembered from an earlier one.
        NotificationSettings &settings = NotificationSettings::global();
        QCOMPARE(settings.channelLevel(5), ChannelLevel::All); // the defaults
        QVERIFY(!settings.soundsOn());
        QVERIFY(settings.notificationsOn());
        QSignalSpy levels(&settings, &NotificationSettings::channelLevelChanged);
        QSignalSpy sounds(&settings, &NotificationSettings::soundsOnChanged);
        QVERIFY(settings.setChannelLevel(5, ChannelLevel::Urgent));
        QVERIFY(settings.setChannelLevel(12, ChannelLevel::Muted));
        // The setter still returns true, so its result means the value holds, not that something
        // changed.
        QVERIFY(settings.setChannelLevel(12, ChannelLevel::Muted)); // no change: no signal
        QVERIFY(settings.setSoundsOn(true));
        QVERIFY(settings.setNotificationsOn(false));
        // Three calls gave two signals: channel 5 to Urgent and channel 12 to Muted. The repeated
        // Muted added none.
        QCOMPARE(levels.size(), 2);
        QCOMPARE(sounds.size(), 1);
        // Each stored entry is the channel id, a colon and the level in lower case, in the order
        // the channels were set. Files already written depend on this format.
        QCOMPARE(Preferences::global()->getStringList(QStringLiteral("channel_levels")),
                 QStringList({QStringLiteral("5:urgent"), QStringLiteral("12:muted")}));
        // The switch keeps its key and format.
        QCOMPARE(Preferences::global()->getBool(QStringLiteral("notifications_enabled")), false);

        // A restart reads them back.
        Preferences::setGlobal(std::make_unique<Preferences>(file));
        QCOMPARE(settings.channelLevel(5), ChannelLevel::Urgent);
        QCOMPARE(settings.channelLevel(12), ChannelLevel::Muted);
        // Channel 6 was never set, so it shows that a channel without an entry gets the default
        // even when others have one.
        QCOMPARE(settings.channelLevel(6), ChannelLevel::All);
        QVERIFY(settings.soundsOn());
        QVERIFY(!settings.notificationsOn());
        QVERIFY(settings.setChannelLevel(5, ChannelLevel::All)); // back to the default: not stored
        QCOMPARE(Preferences::global()->getStringList(QStringLiteral("channel_levels")),
                 QStringList({QStringLiteral("12:muted")}));

        // Entries this version does not understand are logged and left out; the rest hold.
        QVERIFY(Preferences::global()->setStringList(
            QStringLiteral("channel_levels"),
            {QStringLiteral("12:muted"), QStringLiteral("x:urgent"), QStringLiteral("7:loud")}));
        // Capture starts after the bad list is written and before it is read, so the count below
        // covers the two lookups alone.
        LogCapture log;
        QCOMPARE(settings.channelLevel(12), ChannelLevel::Muted);
        QCOMPARE(settings.channelLevel(7), ChannelLevel::All);
        // "x" is not a channel number and "loud" is not a level, which makes two entries. Two
        // lookups ran, yet the count is two and not four: the same bad entry is not logged again
        // at each read.
        QCOMPARE(log.count(QStringLiteral("not understood")), 2);

        // Sign-out empties the preferences: nothing of the user's choices is left.
        QVERIFY(Preferences::global()->clear());
        QCOMPARE(settings.channelLevel(12), ChannelLevel::All);
        QVERIFY(!settings.soundsOn());
        QVERIFY(settings.notificationsOn());
        // Drops the store while its temporary directory still exists, since dir is removed when
        // the function returns. The settings must not be read after this line.
        Preferences::setGlobal(nullptr);
    }

private:
    std::optional<QTemporaryDir> m_dir;
    RecordingSink m_sink;
    bool m_quiet = false;
};

QTEST_MAIN(TestNotificationGate)
#include "tst_notification_gate.moc"
