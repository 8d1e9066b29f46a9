#pragma once

#include "core/export.h"
#include "core/markdown_text.h"
#include "notification_gate.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

/// @brief What a toast opens when it is clicked: the alert page, or a channel's feed.
struct ToastTarget {
    std::optional<qint64> channelId;
    std::optional<qint64> channelTypeId;
    bool isAlert = false;
};
/// What a click on a toast does (the layer above the features sets it at start-up).
using ToastActivationHandler = std::function<void(const ToastTarget &target)>;
APP_EXPORT void setToastActivationHandler(ToastActivationHandler handler);

/// @brief A toast asked for: a channel notice or an alert.
struct APP_EXPORT ToastContent {
    QString title{};
    QString body{}; ///< Markdown for a notice (cleaned for the toast), plain text for an alert
    QString contentType = QStringLiteral("TEXT"); ///< "IMAGE": the notice's picture goes into the toast
    std::optional<qint64> channelId{};
    std::optional<qint64> channelTypeId{};
    std::optional<QString> imagePath{}; ///< the notice's picture, relative to the image address
    bool isAlert = false;
    bool ownNotice = false; ///< the user's own notice, back from the broker
    bool reminder = false;  ///< a reminder of an urgent notice shown before
};

/// What the gate needs to know of the screens, set by the layer above the features (unset: no
/// channel on screen). The user's choices come from NotificationSettings.
struct APP_EXPORT ToastContext {
    std::function<bool(qint64 channelId)> channelOnScreen;
};
APP_EXPORT void setToastContext(ToastContext context);

/// Shows, holds for the end of quiet hours, or drops a toast as the notification gate decides; one
/// toast per channel (a newer one replaces the older). A click brings the window up and opens the
/// alert page (an alert) or the channel. Not waited for by callers.
APP_EXPORT QCoro::Task<> showNotification(ToastContent content);

/// Makes every received notice that has a title and a text a toast (the notice stream's first stage):
/// the user's own comes back marked as his, for the gate to drop.
APP_EXPORT void toastNotices();

/// Downloads @p url into a picture file of the application-support folder; answers its path.
APP_EXPORT QCoro::Task<QString> getImageBytes(QString url);
/// A copy of the application's icon in the application-support folder; answers its path.
APP_EXPORT QString getAssetImagePath();

/// Removes the pictures of notices downloaded for toasts (sign-out); answers whether none is left.
APP_EXPORT bool removeDownloadedToastPictures();

/// Alert toasts beyond kPerSecond within kWindowMs are gathered and shown a window later as one toast
/// per kind that counts them ("คำขอเข้าร่วมใหม่ 300 รายการ"), so a burst never queues up in front
/// of a notice.
struct AlertBurstLimits {
    static constexpr int kPerSecond = 3;
    static constexpr int kWindowMs = 1000;
};
/// Forgets the alerts of a burst still waiting to be shown as one toast (sign-out).
APP_EXPORT void dropGatheredAlerts();

/// Removes the toasts of a group (a channel id as decimal text).
APP_EXPORT void removeNotificationGroup(const QString &group);

/// @brief The reminders of urgent channels: a toast shown again (with its sound) every kIntervalMs
/// until the channel is opened or its toast clicked, at most kMaxReminders times. Each reminder goes
/// through the gate again: notifications switched off, the channel no longer urgent or now on screen
/// ends it.
class APP_EXPORT UrgentReminders : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 5 * 60 * 1000;
    static constexpr int kMaxReminders = 6;

    static UrgentReminders &global();

    /// Reminds of @p content from now on (a newer notice of its channel starts the count again).
    void remind(const ToastContent &content);
    /// Ends the reminders of channel @p channelId (opened, clicked, no longer urgent).
    void stop(qint64 channelId);
    /// Ends every reminder (sign-out).
    void stopAll();
    /// The channels being reminded of.
    [[nodiscard]] QList<qint64> channels() const { return m_entries.keys(); }
    /// The reminders shown so far for @p channelId.
    [[nodiscard]] int shown(qint64 channelId) const;
    /// The interval (tests shorten it).
    void setIntervalMs(int ms) { m_intervalMs = ms; }

private:
    struct Entry {
        ToastContent content;
        int shown = 0;
        int timer = 0;
    };
    UrgentReminders();
    void timerEvent(QTimerEvent *event) override;

    QHash<qint64, Entry> m_entries;
    int m_intervalMs = kIntervalMs;
};
