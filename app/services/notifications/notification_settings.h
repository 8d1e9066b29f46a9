#pragma once

#include "core/export.h"
#include "notification_gate.h"
#include "quiet_hours.h"

#include <QHash>
#include <QObject>

/// @brief What the user chooses on this computer about notifications: the switch, quiet hours, sounds
/// and each followed channel's level. The one place they are read and written.
///
/// They live in the user's preferences file, so a restart keeps them and sign-out, which empties that
/// file, removes them with everything else of the user. The switch keeps its key
/// "notifications_enabled" and format. Every change is signalled.
class APP_EXPORT NotificationSettings : public QObject {
    Q_OBJECT
public:
    static constexpr auto kSoundsKey = "sounds_on";
    /// Each channel whose level is not "all", as "<channel id>:<muted|urgent>".
    static constexpr auto kLevelsKey = "channel_levels";

    static NotificationSettings &global();

    /// The switch "เปิดการแจ้งเตือน": on unless switched off.
    [[nodiscard]] bool notificationsOn() const;
    bool setNotificationsOn(bool on);
    [[nodiscard]] QuietHours quietHours() const;
    bool setQuietHours(const QuietHours &hours);
    /// The desktop's sound for every notice; off unless switched on (urgent channels sound regardless).
    [[nodiscard]] bool soundsOn() const;
    bool setSoundsOn(bool on);
    /// The level of channel @p channelId: "all" unless chosen otherwise.
    [[nodiscard]] ChannelLevel channelLevel(qint64 channelId) const;
    bool setChannelLevel(qint64 channelId, ChannelLevel level);

    /// The word a level is stored under, and back ("all" for anything else).
    [[nodiscard]] static QString levelName(ChannelLevel level);
    [[nodiscard]] static ChannelLevel levelNamed(const QString &name);

Q_SIGNALS:
    void notificationsOnChanged(bool on);
    void quietHoursChanged();
    void soundsOnChanged(bool on);
    void channelLevelChanged(qint64 channelId, ChannelLevel level);

private:
    NotificationSettings() = default;
    /// The levels as stored, read again only when the preferences changed.
    const QHash<qint64, ChannelLevel> &levels() const;

    mutable quint64 m_cachedRevision = 0; // of the preferences the levels were read from
    mutable QHash<qint64, ChannelLevel> m_levels;
};
