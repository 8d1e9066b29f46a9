// Quiet hours: which wall-clock moments are quiet, and the toasts held meanwhile and summed up per
// channel when the period ends.
#include "core/preferences.h"
#include "services/notifications/quiet_hours.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

// Checks the quiet-hours rule as a pure function of time, then its stored form, then the global
// store of held toasts that depends on both. Table-driven slots take their rows from the matching
// _data slot and build a period in memory, while the storage and holding tests write it to the
// global preferences. The holding test moves a fake clock, and the held toasts read the period and
// that clock when asked. Preferences and held toasts are shared by the whole process, so both are
// emptied before each test.
class TestQuietHours : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The time the held toasts see. The clock installed in initTestCase reads this member at each
    // call, so changing it is enough to move time.
    QDateTime m_now;

    // Both texts must be valid times: the parsed results are dereferenced unchecked. The period
    // comes back enabled.
    static QuietHours period(const char *start, const char *end) {
        QuietHours hours;
        hours.enabled = true;
        hours.startMinute = *QuietHours::parseTime(QLatin1String(start));
        hours.endMinute = *QuietHours::parseTime(QLatin1String(end));
        return hours;
    }
    // Usable only once initTestCase has installed the global preferences.
    Preferences &preferences() { return *Preferences::global(); }
    // Returns void because QVERIFY leaves a function with a bare return.
    void storePeriod(bool enabled, const char *start, const char *end) {
        QuietHours hours = period(start, end);
        hours.enabled = enabled;
        QVERIFY(hours.write(preferences()));
    }
    void at(const char *time) {
        // The date is always the same, so going from 23:00 to 05:59 steps back within one day.
        // That suits these tests, as a period is judged by time of day alone.
        m_now =
            QDateTime(QDate(2026, 12, 16), QTime::fromString(QLatin1String(time), QStringLiteral("HH:mm")));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The file lives in the temporary directory, so a run leaves the user's own preferences
        // alone.
        Preferences::setGlobal(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json"))));
        HeldToasts::global().setClock([this] { return m_now; });
    }
    // Runs before each test function and each data row. storedValues relies on it to find the
    // defaults.
    void init() {
        QVERIFY(preferences().clear());
        HeldToasts::global().clear();
    }

    void moments_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("quiet");
        QTest::newRow("inside a day period") << "13:00"
                                             << "14:30"
                                             << "13:45" << true;
        // The start belongs to the period and the end does not: 13:00 is quiet, 14:30 is not.
        QTest::newRow("at the start") << "13:00"
                                      << "14:30"
                                      << "13:00" << true;
        QTest::newRow("at the end") << "13:00"
                                    << "14:30"
                                    << "14:30" << false;
        QTest::newRow("before a day period") << "13:00"
                                             << "14:30"
                                             << "12:59" << false;
        QTest::newRow("across midnight, late") << "22:00"
                                               << "06:00"
                                               << "23:30" << true;
        // When the start is later than the end, the period wraps: 05:59 is quiet because it is
        // before 06:00, though it is also before 22:00.
        QTest::newRow("across midnight, early") << "22:00"
                                                << "06:00"
                                                << "05:59" << true;
        QTest::newRow("across midnight, at midnight") << "22:00"
                                                      << "06:00"
                                                      << "00:00" << true;
        QTest::newRow("across midnight, outside") << "22:00"
                                                  << "06:00"
                                                  << "12:00" << false;
        QTest::newRow("across midnight, at its end") << "22:00"
                                                     << "06:00"
                                                     << "06:00" << false;
        QTest::newRow("start equal to end is empty") << "08:00"
                                                     << "08:00"
                                                     << "08:00" << false;
        // A second time for the empty period: treating equal ends as a wrap would make the whole
        // day quiet, 20:00 included.
        QTest::newRow("start equal to end, elsewhere") << "08:00"
                                                       << "08:00"
                                                       << "20:00" << false;
    }
    void moments() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, time);
        QFETCH(bool, quiet);
        QuietHours hours = period(start.toLatin1().constData(), end.toLatin1().constData());
        QCOMPARE(hours.contains(QTime::fromString(time, QStringLiteral("HH:mm"))), quiet);
        // The same period switched off is never quiet, also for the rows whose time lies inside
        // it.
        hours.enabled = false;
        QVERIFY(!hours.isQuietAt(
            QDateTime(QDate(2026, 12, 16), QTime::fromString(time, QStringLiteral("HH:mm")))));
    }

    // The period follows the wall clock of the moment's own time zone through daylight-saving changes.
    void daylightSaving_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<bool>("quiet");
        // Berlin: 2026-03-29 02:00 CET becomes 03:00 CEST (00:59 UTC is 01:59, 01:00 UTC is 03:00).
        QTest::newRow("spring: before the jump")
            << "01:30"
            << "02:30" << QDateTime(QDate(2026, 3, 29), QTime(0, 45), Qt::UTC) << true;
        // 01:10 UTC is 03:10 CEST. The clock skipped 02:00 to 03:00, so this period lasts only 30
        // real minutes.
        QTest::newRow("spring: after the jump")
            << "01:30"
            << "02:30" << QDateTime(QDate(2026, 3, 29), QTime(1, 10), Qt::UTC) << false;
        QTest::newRow("spring: the period's end shifted")
            << "22:00"
            << "07:00" << QDateTime(QDate(2026, 3, 29), QTime(4, 30), Qt::UTC) << true;
        // 05:30 UTC is 07:30 CEST, past the end. With the winter offset it would be 06:30 and
        // still quiet, so this row catches a stale offset.
        QTest::newRow("spring: a day later")
            << "22:00"
            << "07:00" << QDateTime(QDate(2026, 3, 30), QTime(5, 30), Qt::UTC) << false;
        // 2026-10-25 03:00 CEST becomes 02:00 CET: 02:30 happens twice, quiet both times.
        QTest::newRow("autumn: first 02:30")
            << "02:00"
            << "03:00" << QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC) << true;
        // 01:30 UTC is 02:30 again, now in CET. The period from 02:00 to 03:00 therefore covers
        // two real hours that night.
        QTest::newRow("autumn: second 02:30")
            << "02:00"
            << "03:00" << QDateTime(QDate(2026, 10, 25), QTime(1, 30), Qt::UTC) << true;
        QTest::newRow("autumn: after")
            << "02:00"
            << "03:00" << QDateTime(QDate(2026, 10, 25), QTime(2, 5), Qt::UTC) << false;
    }
    void daylightSaving() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QDateTime, utc);
        QFETCH(bool, quiet);
        const QTimeZone berlin("Europe/Berlin");
        QVERIFY(berlin.isValid());
        // toTimeZone keeps the instant and changes the wall clock, which is what isQuietAt judges:
        // 00:45 UTC becomes 01:45 in the first row.
        QCOMPARE(period(start.toLatin1().constData(), end.toLatin1().constData())
                     .isQuietAt(utc.toTimeZone(berlin)),
                 quiet);
    }

    void parsingTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minute");
        QTest::newRow("HH:mm") << "22:00" << 22 * 60;
        QTest::newRow("H:mm") << "6:05" << 6 * 60 + 5;
        QTest::newRow("spaces") << " 07:30 " << 7 * 60 + 30;
        QTest::newRow("last minute") << "23:59" << 23 * 60 + 59;
        // -1 stands for a text that does not parse; no minute of the day has that value.
        QTest::newRow("24:00") << "24:00" << -1;
        QTest::newRow("minutes over 59") << "10:60" << -1;
        QTest::newRow("no colon") << "2200" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("letters") << "ab:cd" << -1;
    }
    void parsingTimes() {
        QFETCH(QString, text);
        QFETCH(int, minute);
        QCOMPARE(QuietHours::parseTime(text).value_or(-1), minute);
        // Compares minutes, not texts, since the input may be written differently: "6:05" gives
        // 365, and the text made from 365 must parse to 365 again.
        if (minute >= 0)
            QCOMPARE(*QuietHours::parseTime(QuietHours::timeText(minute)), minute);
    }

    // What is stored outside the day's minutes reads as the defaults.
    void storedValues() {
        QCOMPARE(QuietHours::read(&preferences()).enabled, false);
        QCOMPARE(QuietHours::read(&preferences()).startMinute, QuietHours::kDefaultStart);
        QVERIFY(preferences().setInt(QLatin1String(QuietHours::kStartKey), 99999));
        // A valid end beside the invalid start: each value falls back on its own, so 420 is kept.
        QVERIFY(preferences().setInt(QLatin1String(QuietHours::kEndKey), 7 * 60));
        QCOMPARE(QuietHours::read(&preferences()).startMinute, QuietHours::kDefaultStart);
        QCOMPARE(QuietHours::read(&preferences()).endMinute, 7 * 60);
        storePeriod(true, "21:15", "05:45");
        const QuietHours read = QuietHours::read(&preferences());
        QVERIFY(read.enabled);
        QCOMPARE(QuietHours::timeText(read.startMinute), QStringLiteral("21:15"));
        QCOMPARE(QuietHours::timeText(read.endMinute), QStringLiteral("05:45"));
    }

    // Held per channel while quiet (notices and alerts apart); nothing held outside the period or
    // when quiet hours are off; all of it summed up once the clock passed the end.
    void holdingAndSummingUp() {
        HeldToasts &held = HeldToasts::global();
        storePeriod(true, "22:00", "06:00");
        at("12:00");
        QVERIFY(!held.isQuietNow());
        at("23:00");
        QVERIFY(held.isQuietNow());
        held.hold(QStringLiteral("Ward A"), QStringLiteral("one"), 1, 2, false);
        held.hold(QStringLiteral("Ward A"), QStringLiteral("two"), 1, 2, false);
        held.hold(QStringLiteral("ICU"), QStringLiteral("three"), 5, 1, false);
        held.hold(QStringLiteral("Invitation"), QStringLiteral("join us"), 5, 1, true);
        // heldCount counts toasts and held() lists entries: the two for Ward A share one entry,
        // which keeps the count and the latest body.
        QCOMPARE(held.heldCount(), 4);
        QCOMPARE(held.held().size(), 3);
        QCOMPARE(held.held().at(0).count, 2);
        QCOMPARE(held.held().at(0).body, QStringLiteral("two"));

        at("05:59");
        held.check();
        QCOMPARE(held.heldCount(), 4); // still quiet
        // The clock moved past the end (by hand or by time): the next check sums up.
        at("06:00");
        // Created after the holds, so it records only what check() emits: one signal for the three
        // entries released together.
        QSignalSpy changed(&held, &HeldToasts::heldChanged);
        held.check();
        QCOMPARE(held.heldCount(), 0);
        QCOMPARE(changed.count(), 1);

        // Switched off while quiet: nothing is held.
        at("23:30");
        // 23:30 lies inside the stored period, so only the switch can make isQuietNow false. It
        // takes effect through the preferences, with no call to the held toasts.
        storePeriod(false, "22:00", "06:00");
        QVERIFY(!held.isQuietNow());
    }

    void summaries_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("isAlert");
        QTest::addColumn<QString>("text");
        QTest::newRow("one notice") << 1 << false << "ประกาศใหม่ 1 รายการใน Ward A";
        QTest::newRow("notices") << 3 << false << "ประกาศใหม่ 3 รายการใน Ward A";
        // A single alert shows its body; several give only a number, without the channel name.
        QTest::newRow("one alert: its own text") << 1 << true << "the alert";
        QTest::newRow("alerts") << 2 << true << "การแจ้งเตือนใหม่ 2 รายการ";
    }
    void summaries() {
        QFETCH(int, count);
        QFETCH(bool, isAlert);
        QFETCH(QString, text);
        HeldToasts::Held h;
        h.title = QStringLiteral("title");
        h.body = QStringLiteral("the alert");
        h.count = count;
        h.isAlert = isAlert;
        // The channel name differs from the entry's title, so the expected texts show that notices
        // use the name passed in.
        QCOMPARE(HeldToasts::summaryText(h, QStringLiteral("Ward A")), text);
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestQuietHours)
#include "tst_quiet_hours.moc"
