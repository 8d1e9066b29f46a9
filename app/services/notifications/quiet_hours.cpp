/*
 * Decides whether a moment falls in the daily quiet period and keeps the toasts that arrive during
 * it. showNotification asks isQuietNow and passes a toast to hold when the gate says so; hold
 * merges it into its channel's entry and starts the timer. Once the period is over, check empties
 * the list and sends one summary per entry back through showNotification, so the two call each
 * other.
 */
#include "quiet_hours.h"

#include "notification_settings.h"

#include "core/logging.h"
#include "core/preferences.h"
#include "show_notification.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

QuietHours QuietHours::read(const Preferences *preferences) {
    QuietHours hours;
    if (!preferences)
        return hours;
    hours.enabled = preferences->getBool(QLatin1String(kEnabledKey)).value_or(false);
    // The range is tested on the 64-bit value before it is narrowed to int. Each bound falls back
    // on its own: a stored start of 1440 becomes 1320 while a valid end is kept.
    const auto minute = [&](const char *key, int fallback) {
        const std::optional<qint64> value = preferences->getInt(QLatin1String(key));
        return value && *value >= 0 && *value < kMinutesPerDay ? int(*value) : fallback;
    };
    hours.startMinute = minute(kStartKey, kDefaultStart);
    hours.endMinute = minute(kEndKey, kDefaultEnd);
    return hours;
}

bool QuietHours::write(Preferences &preferences) const {
    bool ok = preferences.setInt(QLatin1String(kStartKey), startMinute);
    // The setter stands left of && so that it runs even when an earlier write failed; ok only
    // carries the failure on.
    ok = preferences.setInt(QLatin1String(kEndKey), endMinute) && ok;
    return preferences.setBool(QLatin1String(kEnabledKey), enabled) && ok;
}

bool QuietHours::contains(const QTime &wallClock) const {
    if (!wallClock.isValid() || startMinute == endMinute)
        return false;
    // Seconds are dropped and the end minute is outside. For 22:00–06:00 (1320 and 360), 23:30 is
    // 1410 and passes the first test below, 05:59 is 359 and passes the second, and 06:00 passes
    // neither.
    const int minute = wallClock.hour() * 60 + wallClock.minute();
    if (startMinute < endMinute)
        return minute >= startMinute && minute < endMinute;
    return minute >= startMinute || minute < endMinute; // across midnight
}

bool QuietHours::isQuietAt(const QDateTime &moment) const {
    return enabled && moment.isValid() && contains(moment.time());
}

QString QuietHours::timeText(int minute) {
    // The hour wraps at 24, so 1440 gives "00:00"; 425 gives "07:05".
    return QStringLiteral("%1:%2")
        .arg(minute / 60 % 24, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

std::optional<int> QuietHours::parseTime(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*([01]?\\d|2[0-3]):([0-5]\\d)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt() * 60 + match.captured(2).toInt();
}

HeldToasts::HeldToasts() {
    m_timer.setInterval(kCheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &HeldToasts::check);
}

HeldToasts &HeldToasts::global() {
    static HeldToasts held;
    return held;
}

void HeldToasts::setClock(std::function<QDateTime()> clock) {
    m_clock = std::move(clock);
}

QDateTime HeldToasts::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool HeldToasts::quietNow() const {
    return NotificationSettings::global().quietHours().isQuietAt(now());
}

int HeldToasts::heldCount() const {
    int n = 0;
    for (const Held &h : m_held)
        n += h.count;
    return n;
}

bool HeldToasts::isQuietNow() {
    if (quietNow())
        return true;
    check(); // a period that ended between two checks is summed up before this toast shows
    return false;
}

void HeldToasts::hold(const QString &title, const QString &body, std::optional<qint64> channelId,
                      std::optional<qint64> channelTypeId, bool isAlert) {
    // Toasts without a channel compare equal here, so they share one entry for notices and one for
    // alerts.
    auto it = std::find_if(m_held.begin(), m_held.end(),
                           [&](const Held &h) { return h.channelId == channelId && h.isAlert == isAlert; });
    if (it == m_held.end())
        it = m_held.insert(m_held.end(), Held{{}, {}, channelId, channelTypeId, isAlert, 0});
    it->title = title;
    it->body = body;
    it->channelTypeId = channelTypeId;
    ++it->count;
    qCInfo(lcDesktop).noquote() << QStringLiteral("Quiet hours: a toast is held (%1 held)").arg(heldCount());
    // Starting a running timer would begin its interval anew, and a steady stream of toasts could
    // put off the check.
    if (!m_timer.isActive())
        m_timer.start();
    Q_EMIT heldChanged();
}

QString HeldToasts::summaryText(const Held &held, const QString &name) {
    if (held.isAlert)
        return held.count == 1 ? held.body : QStringLiteral("การแจ้งเตือนใหม่ %1 รายการ").arg(held.count);
    return QStringLiteral("ประกาศใหม่ %1 รายการใน %2").arg(held.count).arg(name);
}

void HeldToasts::check() {
    if (m_held.isEmpty()) {
        m_timer.stop();
        return;
    }
    if (quietNow())
        return;
    m_timer.stop();
    qCInfo(lcDesktop).noquote() << QStringLiteral("Quiet hours are over: %1 held toast(s) summed up in %2")
                                       .arg(heldCount())
                                       .arg(m_held.size());
    // The list is emptied before anything is signalled or shown, because showNotification comes
    // back here through isQuietNow. That inner call then finds nothing held and returns, and a
    // summary that is held again joins the new list, not the one being walked.
    const QList<Held> held = std::exchange(m_held, {});
    Q_EMIT heldChanged();
    // Each summary goes through the toast service as any toast does: switched off, it shows nothing.
    for (const Held &h : held) {
        std::optional<QString> name;
        // Only a notice is named by its channel; an alert keeps its held title.
        if (m_names && h.channelId && !h.isAlert)
            name = m_names(*h.channelId);
        const QString label = name.value_or(h.title);
        ToastContent summary;
        summary.title = h.isAlert || !name ? h.title : label;
        summary.body = summaryText(h, label);
        summary.channelId = h.channelId;
        summary.channelTypeId = h.channelTypeId;
        summary.isAlert = h.isAlert;
        showNotification(std::move(summary));
    }
}

void HeldToasts::clear() {
    m_timer.stop();
    if (m_held.isEmpty())
        return;
    m_held.clear();
    Q_EMIT heldChanged();
}
