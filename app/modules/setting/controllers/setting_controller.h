#pragma once

#include "core/controller.h"

#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

/// @brief The settings page: the desktop-notification switch, quiet hours, the update check on
/// demand and sign-out.
///
/// What the page shows is what was stored: a switch whose value cannot be stored flips back, and
/// quiet hours keep their stored period when the text typed is no time.
class APP_EXPORT SettingController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the service registry")
    Q_PROPERTY(bool isEnableNotification READ isEnableNotification NOTIFY isEnableNotificationChanged)
    Q_PROPERTY(bool quietHoursEnabled READ quietHoursEnabled NOTIFY quietHoursChanged)
    Q_PROPERTY(QString quietHoursStart READ quietHoursStart NOTIFY quietHoursChanged)
    Q_PROPERTY(QString quietHoursEnd READ quietHoursEnd NOTIFY quietHoursChanged)
    Q_PROPERTY(QString quietHoursError READ quietHoursError NOTIFY quietHoursChanged)
    /// The desktop's sound with every notice (urgent channels sound regardless).
    Q_PROPERTY(bool soundsOn READ soundsOn NOTIFY soundsOnChanged)
public:
    explicit SettingController(QObject *parent = nullptr);

    void onInit() override;

    /// Reads "notifications_enabled" (absent: on), shows it and answers it.
    Q_INVOKABLE bool checkIsNotificationEnabled();
    /// Stores @p enabled as "notifications_enabled"; answers whether it reached the disk.
    Q_INVOKABLE bool setNotificationEnabled(bool enabled);
    /// The switch: shows @p enabled at once, then stores it; a value that cannot be stored flips
    /// back with a snackbar.
    Q_INVOKABLE void switchNotification(bool enabled);

    /// Stores quiet hours: on or off, from @p start to @p end ("HH:mm", crossing midnight when the
    /// end comes first). Text that is no time stores nothing and says so in quietHoursError.
    /// Answers whether it was stored.
    Q_INVOKABLE bool setQuietHours(bool enabled, const QString &start, const QString &end);

    /// The version card: an update check that also tells when the client is current.
    Q_INVOKABLE void checkForUpdate();
    /// The log card: the folder of the client's log files in the file manager (to send them to IT).
    Q_INVOKABLE bool openLogFolder();
    /// The sound switch: stores it; a failure says so and the switch shows the stored value.
    Q_INVOKABLE void switchSounds(bool on);
    /// The sign-out card: asks, and signs out only on a strict yes.
    Q_INVOKABLE QCoro::QmlTask pressSignOut() { return signOutAfterConfirm(); }
    QCoro::Task<bool> signOutAfterConfirm();

    [[nodiscard]] bool isEnableNotification() const { return m_isEnableNotification; }
    [[nodiscard]] bool quietHoursEnabled() const { return m_quietEnabled; }
    [[nodiscard]] QString quietHoursStart() const { return m_quietStart; }
    [[nodiscard]] QString quietHoursEnd() const { return m_quietEnd; }
    [[nodiscard]] QString quietHoursError() const { return m_quietError; }
    [[nodiscard]] bool soundsOn() const;

Q_SIGNALS:
    void isEnableNotificationChanged();
    void quietHoursChanged();
    void soundsOnChanged();

private:
    void setIsEnableNotification(bool enabled);
    void readQuietHours();

    bool m_isEnableNotification = false; // false until read
    bool m_quietEnabled = false;
    QString m_quietStart;
    QString m_quietEnd;
    QString m_quietError;
};
