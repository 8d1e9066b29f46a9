// The notification gate: for a notice or an alert, from its channel's level, the user's switch and
// sound setting, quiet hours and what the window shows, whether a toast shows now, waits for the end
// of quiet hours or never comes, and how loud it is. And the settings it reads: kept over a restart,
// gone with the rest of the user's preferences at sign-out.

#include "core/preferences.h"
#include "services/notifications/notification_gate.h"
#include "services/notifications/notification_settings.h"

#include "../common/log_capture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Test columns hold their values in QVariant, so both types have to be known to the meta-type
// system before addColumn and QFETCH use them. The macro belongs at global scope, outside the
// namespace below.
Q_DECLARE_METATYPE(ChannelLevel)
Q_DECLARE_METATYPE(ToastDecision)

namespace {
using Action = ToastDecision::Action;
// The second flag is the sound: it alone sets showWithSound apart from show. No reason text is
// given here, because rows with different grounds share one value, as drop does for a muted
// channel and for the user's own notice.
constexpr ToastDecision show{Action::Show, false, false, false};
constexpr ToastDecision showWithSound{Action::Show, false, true, false};
constexpr ToastDecision urgent{Action::Show, true, true, true};
// Holds the same values as showWithSound. The separate name tells the reader that an urgent notice
// has lost its other two flags because its channel is already on screen.
constexpr ToastDecision urgentOnScreen{Action::Show, false, true, false};
// A held or dropped toast carries no flags, even where the request has sounds on.
constexpr ToastDecision hold{Action::Hold, false, false, false};
constexpr ToastDecision drop{Action::Drop, false, false, false};
} // namespace

class TestNotificationGate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decisions_data() {
        QTest::addColumn<ChannelLevel>("level");
        QTest::addColumn<bool>("isAlert");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("soundsOn");
        QTest::addColumn<bool>("onScreen");
        QTest::addColumn<bool>("own");
        QTest::addColumn<ToastDecision>("expected");
        // The typed parameters fix the column order in one place. Six of them are neighbouring
        // bools, so the compiler cannot notice two swapped values; check a new row against the
        // header line below.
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
        // Sounds are on in this row, yet the expected decision is silent: quiet hours come before
        // the sound setting.
        row("all, quiet hours: held", L::All, false, true, true, true, false, false, hold);
        row("all, switched off: dropped", L::All, false, false, false, true, false, false, drop);
        row("all, own notice: dropped", L::All, false, true, false, true, false, true, drop);
        row("muted: dropped", L::Muted, false, true, false, true, false, false, drop);
        // Muting is decided before quiet hours. If the order were turned round, this notice would
        // be held and then appear when quiet hours end.
        row("muted, quiet hours: not held for later", L::Muted, false, true, true, true, false, false, drop);
        // The sound setting is off here, but the urgent level sounds anyway. Compare the first
        // row, where the same inputs at level All give a silent toast.
        row("urgent: stays, sounds, reminds", L::Urgent, false, true, false, false, false, false, urgent);
        row("urgent, quiet hours: through", L::Urgent, false, true, true, false, false, false, urgent);
        row("urgent, on screen: sounds, no reminder", L::Urgent, false, true, false, false, true, false,
            urgentOnScreen);
        // The switch comes before everything urgency allows. Quiet hours are on too, and the
        // answer is still drop and not hold, so nothing is kept for later.
        row("urgent, switched off: off means off", L::Urgent, false, false, true, true, false, false, drop);
        row("urgent, own notice: dropped", L::Urgent, false, true, false, false, false, true, drop);
        row("alert: shown", L::All, true, true, false, false, false, false, show);
        row("alert, sounds on: with a sound", L::All, true, true, false, true, false, false, showWithSound);
        row("alert, quiet hours: held", L::All, true, true, true, false, false, false, hold);
        row("alert, switched off: dropped", L::All, true, false, false, false, false, false, drop);
        // An alert does not take its channel's level into account: Muted does not stop it here,
        // and Urgent does not carry it through quiet hours in the next row.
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
        // The request holds everything decideToast is given, so each row fixes its whole input and
        // needs no stored settings or clock.
        ToastRequest request;
        request.level = level;
        request.isAlert = isAlert;
        request.notificationsOn = switchOn;
        request.quietNow = quiet;
        request.soundsOn = soundsOn;
        request.windowShowsChannel = onScreen;
        request.ownNotice = own;
        const ToastDecision decided = decideToast(request);
        // Uses QVERIFY2 so that a failing row prints the reason the gate gave, which shows which
        // rule decided.
        QVERIFY2(decided == expected, decided.reason);
        QVERIFY(*decided.reason != '\0'); // every decision says why in the log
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
};

QTEST_GUILESS_MAIN(TestNotificationGate)
#include "tst_notification_gate.moc"
