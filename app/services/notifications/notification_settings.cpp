/*
 * Reads and writes the user's notification choices through the shared preferences, with a default
 * for a value that is absent or when there are no preferences. The setters store first and signal
 * afterwards, so a listener that reads back finds the new value, and a failed write answers false
 * without a signal. Channel levels are parsed from a list of strings into a hash, which serves
 * until the preferences' revision differs.
 */
#include "notification_settings.h"

#include "core/logging.h"
#include "core/preferences.h"

#include <algorithm>

NotificationSettings &NotificationSettings::global() {
    static NotificationSettings settings;
    return settings;
}

bool NotificationSettings::notificationsOn() const {
    const Preferences *preferences = Preferences::global();
    return preferences
               ? preferences->getBool(QLatin1String(Preferences::kNotificationsEnabled)).value_or(true)
               : true;
}

bool NotificationSettings::setNotificationsOn(bool on) {
    Preferences *preferences = Preferences::global();
    // The old value is read before the write because both use the same store: read afterwards, it
    // would equal the new one and no change would be signalled.
    const bool before = notificationsOn();
    if (!preferences || !preferences->setBool(QLatin1String(Preferences::kNotificationsEnabled), on))
        return false;
    if (before != on)
        Q_EMIT notificationsOnChanged(on);
    return true;
}

QuietHours NotificationSettings::quietHours() const {
    return QuietHours::read(Preferences::global());
}

bool NotificationSettings::setQuietHours(const QuietHours &hours) {
    Preferences *preferences = Preferences::global();
    if (!preferences || !hours.write(*preferences))
        return false;
    // Sent after each successful write, even of unchanged hours: no old value is compared here,
    // unlike in the two switches.
    Q_EMIT quietHoursChanged();
    return true;
}

bool NotificationSettings::soundsOn() const {
    const Preferences *preferences = Preferences::global();
    return preferences && preferences->getBool(QLatin1String(kSoundsKey)).value_or(false);
}

bool NotificationSettings::setSoundsOn(bool on) {
    Preferences *preferences = Preferences::global();
    const bool before = soundsOn();
    if (!preferences || !preferences->setBool(QLatin1String(kSoundsKey), on))
        return false;
    if (before != on)
        Q_EMIT soundsOnChanged(on);
    return true;
}

QString NotificationSettings::levelName(ChannelLevel level) {
    switch (level) {
    case ChannelLevel::Muted:
        return QStringLiteral("muted");
    case ChannelLevel::Urgent:
        return QStringLiteral("urgent");
    case ChannelLevel::All:
        break;
    }
    return QStringLiteral("all");
}

ChannelLevel NotificationSettings::levelNamed(const QString &name) {
    if (name == QLatin1String("muted"))
        return ChannelLevel::Muted;
    if (name == QLatin1String("urgent"))
        return ChannelLevel::Urgent;
    return ChannelLevel::All;
}

// The reference points at the cache, which a later call may clear and refill, so a caller that
// edits or keeps the levels needs a copy.
const QHash<qint64, ChannelLevel> &NotificationSettings::levels() const {
    const Preferences *preferences = Preferences::global();
    if (preferences && preferences->revision() == m_cachedRevision)
        return m_levels;
    m_levels.clear();
    m_cachedRevision = preferences ? preferences->revision() : 0;
    if (!preferences)
        return m_levels;
    for (const QString &entry :
         preferences->getStringList(QLatin1String(kLevelsKey)).value_or(QStringList())) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        bool ok = false;
        const qint64 id = entry.left(colon).toLongLong(&ok);
        const ChannelLevel level = levelNamed(entry.mid(colon + 1));
        // "42:urgent" splits at 2 into id 42 and Urgent. An entry with no colon, nothing before it
        // or no number there is skipped, and so is "42:all" or a misspelt word: both come out as
        // All, which is stored by leaving the channel out.
        if (colon <= 0 || !ok || level == ChannelLevel::All) {
            qCWarning(lcMain).noquote()
                << "A stored channel level is not understood and is left out:" << entry;
            continue;
        }
        m_levels.insert(id, level);
    }
    return m_levels;
}

ChannelLevel NotificationSettings::channelLevel(qint64 channelId) const {
    return levels().value(channelId, ChannelLevel::All);
}

bool NotificationSettings::setChannelLevel(qint64 channelId, ChannelLevel level) {
    Preferences *preferences = Preferences::global();
    if (!preferences)
        return false;
    if (channelLevel(channelId) == level)
        return true;
    // Edited as a copy, so a failed write leaves the cached levels as they were.
    QHash<qint64, ChannelLevel> changed = levels();
    if (level == ChannelLevel::All)
        changed.remove(channelId);
    else
        changed.insert(channelId, level);
    // A hash has no fixed order; sorting by number gives the same levels the same list, such as
    // "3:muted" before "10:urgent".
    QList<qint64> ids = changed.keys();
    std::sort(ids.begin(), ids.end());
    QStringList entries;
    for (const qint64 id : ids)
        entries << QString::number(id) + QLatin1Char(':') + levelName(changed.value(id));
    if (!preferences->setStringList(QLatin1String(kLevelsKey), entries))
        return false;
    Q_EMIT channelLevelChanged(channelId, level);
    return true;
}
