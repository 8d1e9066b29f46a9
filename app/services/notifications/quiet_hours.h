#pragma once

#include "core/export.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class Preferences;

/// @brief A daily period in which desktop toasts are held back: from a start to an end minute of
/// the wall clock, crossing midnight when the end comes first (22:00–06:00). A start equal to the
/// end is an empty period.
///
/// Whether a moment is quiet is read from that moment's own wall-clock time each time it is asked,
/// so a daylight-saving change or a clock moved by hand is followed at once.
struct APP_EXPORT QuietHours {
    static constexpr auto kEnabledKey = "quiet_hours_enabled";
    static constexpr auto kStartKey = "quiet_hours_start"; ///< minutes after midnight
    static constexpr auto kEndKey = "quiet_hours_end";
    static constexpr int kDefaultStart = 22 * 60;
    static constexpr int kDefaultEnd = 6 * 60;
    static constexpr int kMinutesPerDay = 24 * 60;

    bool enabled = false;
    int startMinute = kDefaultStart;
    int endMinute = kDefaultEnd;

    /// The stored period; the defaults (off, 22:00–06:00) for what is absent or out of range.
    [[nodiscard]] static QuietHours read(const Preferences *preferences);
    /// Stores the period; answers whether all of it reached the disk.
    bool write(Preferences &preferences) const;

    /// Whether @p wallClock (the time of day of the moment, in its own time zone) lies in the period.
    [[nodiscard]] bool contains(const QTime &wallClock) const;
    /// Whether @p moment is quiet: switched on and its wall-clock time in the period.
    [[nodiscard]] bool isQuietAt(const QDateTime &moment) const;

    /// "HH:mm" of a minute after midnight.
    [[nodiscard]] static QString timeText(int minute);
    /// The minute after midnight of "H:mm" or "HH:mm" (00:00–23:59); nothing for other text.
    [[nodiscard]] static std::optional<int> parseTime(const QString &text);
};

/// @brief Toasts held back during quiet hours, summed up per channel when the period ends.
///
/// While quiet, a toast is not shown: it is counted under its channel (notices and alerts apart).
/// When a check finds the period over (a timer looks every few seconds while anything is held, and
/// every new toast looks too), each channel that received notices gets one toast "n new notices in
/// …", and each channel with held alerts one toast for them. Notifications switched off in the
/// meantime drop what was held.
class APP_EXPORT HeldToasts : public QObject {
    Q_OBJECT
public:
    struct Held {
        QString title; ///< the newest held toast's title (the channel's name for a notice)
        QString body;  ///< the newest held toast's text
        std::optional<qint64> channelId;
        std::optional<qint64> channelTypeId;
        bool isAlert = false;
        int count = 0;
    };
    /// A channel's name as the followed lists hold it; nothing when unknown.
    using ChannelNames = std::function<std::optional<QString>(qint64 channelId)>;

    static HeldToasts &global();

    static constexpr int kCheckIntervalMs = 15000;

    /// Whether now is quiet (quiet hours on and now inside them). A period found over first sums up
    /// what it held, before the toast that asked is shown.
    [[nodiscard]] bool isQuietNow();
    /// Holds the toast until the period ends, counted under its channel.
    void hold(const QString &title, const QString &body, std::optional<qint64> channelId,
              std::optional<qint64> channelTypeId, bool isAlert);
    /// Shows the summaries when the period is over (or quiet hours were switched off).
    void check();
    /// Forgets what was held (sign-out).
    void clear();

    [[nodiscard]] int heldCount() const;
    [[nodiscard]] QList<Held> held() const { return m_held; }

    /// The summary text of @p held, naming the channel @p name.
    [[nodiscard]] static QString summaryText(const Held &held, const QString &name);

    /// Where the summaries take channel names from (the newest held title when unknown).
    void setChannelNames(ChannelNames names) { m_names = std::move(names); }
    /// The wall clock asked; the system's local time unless a test sets its own.
    void setClock(std::function<QDateTime()> clock);
    [[nodiscard]] QDateTime now() const;

Q_SIGNALS:
    void heldChanged();

private:
    HeldToasts();
    [[nodiscard]] bool quietNow() const;

    QList<Held> m_held; // in the order the channels were first held
    ChannelNames m_names;
    std::function<QDateTime()> m_clock;
    QTimer m_timer;
};
