/*
 * Connects the settings page with the stored notification settings, the updater, the log folder
 * and sign-out. For settings, the store is the authority: a change is written first or shown
 * provisionally, then the stored value is read back, so a failed write returns the page to what
 * really applies. Changes to notifications and quiet hours also make HeldToasts check what it is
 * holding. The members used here are only copies for display, filled first by onInit().
 */
#include "setting_controller.h"

#include "core/app_config.h"
#include "core/log_file.h"
#include "core/logging.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "services/notifications/notification_settings.h"
#include "services/notifications/quiet_hours.h"
#include "services/overlay/overlay_service.h"
#include "services/updater/updater_controller.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

SettingController::SettingController(QObject *parent)
    : Controller(parent) {}

void SettingController::onInit() {
    checkIsNotificationEnabled();
    readQuietHours();
}

// Changes the displayed value only and stores nothing; setNotificationEnabled() does the storing.
void SettingController::setIsEnableNotification(bool enabled) {
    if (m_isEnableNotification == enabled)
        return;
    m_isEnableNotification = enabled;
    Q_EMIT isEnableNotificationChanged();
}

bool SettingController::checkIsNotificationEnabled() {
    const bool enabled = NotificationSettings::global().notificationsOn();
    setIsEnableNotification(enabled);
    return enabled;
}

// When storing fails it returns before HeldToasts is checked, because the setting in force has not
// changed.
bool SettingController::setNotificationEnabled(bool enabled) {
    qCDebug(lcMain).noquote() << QStringLiteral("Setting notification enable: ") +
                                     (enabled ? QStringLiteral("true") : QStringLiteral("false"));
    if (!NotificationSettings::global().setNotificationsOn(enabled))
        return false;
    // Switched off, what quiet hours held is dropped; switched on, it waits for the period's end.
    HeldToasts::global().check();
    return true;
}

// The new value is shown before it is stored so that a failure can undo it visibly. Going from on
// to off, the property becomes false, the failed write makes the re-read set it to true, and that
// change signals the switch to move back. Without the first step the re-read would find no
// difference and emit nothing.
void SettingController::switchNotification(bool enabled) {
    setIsEnableNotification(enabled);
    if (setNotificationEnabled(enabled))
        return;
    qCWarning(lcMain) << "The notification setting could not be stored; the switch shows the stored value";
    checkIsNotificationEnabled();
    OverlayService::global().snackbar(QStringLiteral("Error"), QStringLiteral("บันทึกการตั้งค่าไม่สำเร็จ"),
                                      SnackbarStyle::failure());
}

bool SettingController::soundsOn() const {
    return NotificationSettings::global().soundsOn();
}

// The sound setting has no copy here: soundsOn() reads the store each time. The signal is
// therefore sent after success and failure alike, so the switch reads the value again.
void SettingController::switchSounds(bool on) {
    if (!NotificationSettings::global().setSoundsOn(on)) {
        qCWarning(lcMain) << "The sound setting could not be stored; the switch shows the stored value";
        OverlayService::global().snackbar(QStringLiteral("Error"), QStringLiteral("บันทึกการตั้งค่าไม่สำเร็จ"),
                                          SnackbarStyle::failure());
    }
    Q_EMIT soundsOnChanged(); // the switch shows what is stored
}

void SettingController::readQuietHours() {
    const QuietHours hours = NotificationSettings::global().quietHours();
    m_quietEnabled = hours.enabled;
    m_quietStart = QuietHours::timeText(hours.startMinute);
    m_quietEnd = QuietHours::timeText(hours.endMinute);
    Q_EMIT quietHoursChanged();
}

// Both times must parse before anything is stored, even when quiet hours are being switched off.
// The order of the two times is not checked, so 22:00 to 06:00 is accepted.
bool SettingController::setQuietHours(bool enabled, const QString &start, const QString &end) {
    const std::optional<int> from = QuietHours::parseTime(start);
    const std::optional<int> to = QuietHours::parseTime(end);
    if (!from || !to) {
        // Puts the stored times back in place of the rejected input. It signals before the error
        // text is set, so the signal is sent once more below.
        readQuietHours();
        m_quietError = QStringLiteral("กรุณาระบุเวลาในรูปแบบ ชั่วโมง:นาที เช่น 22:00");
        Q_EMIT quietHoursChanged();
        return false;
    }
    QuietHours hours;
    hours.enabled = enabled;
    hours.startMinute = *from;
    hours.endMinute = *to;
    const bool stored = NotificationSettings::global().setQuietHours(hours);
    // Reads back after success and failure, so the page and the log line below show the stored
    // period rather than the requested one.
    readQuietHours();
    m_quietError = stored ? QString() : QStringLiteral("บันทึกการตั้งค่าไม่สำเร็จ");
    Q_EMIT quietHoursChanged();
    qCInfo(lcMain).noquote() << QStringLiteral("Quiet hours: %1, %2–%3")
                                    .arg(m_quietEnabled ? QStringLiteral("on") : QStringLiteral("off"),
                                         m_quietStart, m_quietEnd);
    // A period switched off or moved past now ends here: what it held is summed up at once.
    HeldToasts::global().check();
    return stored;
}

void SettingController::checkForUpdate() {
    // Start-up registers the updater with the running version.
    if (auto *updater = Registry::global().findIfRegistered<UpdaterController>())
        updater->checkForUpdate(true);
    else
        qCWarning(lcMain) << "No updater to check for updates";
}

// The folder is created first, as it may not exist yet and opening a missing folder fails;
// mkpath() does no harm when it is already there.
bool SettingController::openLogFolder() {
    const QString folder = logFile::defaultFolder();
    QDir().mkpath(folder);
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    if (!opened)
        qCWarning(lcMain).noquote() << "The log folder could not be opened:" << folder;
    return opened;
}

// Nothing after the wait uses a member, so the coroutine can finish after this controller is gone.
// False means the user did not confirm or no sign-in controller is registered; true means
// signOut() was called, not that its outcome is known.
QCoro::Task<bool> SettingController::signOutAfterConfirm() {
    // The animation comes from the configured address when it answers in time; the dialog's own
    // otherwise.
    const QVariantMap properties{{QStringLiteral("animationUrl"), AppConfig::global().signOutAnimationUrl}};
    const QVariant answer =
        co_await OverlayService::global().dialog(QStringLiteral("ConfirmSignOutWidget"), properties);
    if (!OverlayService::confirmed(answer))
        co_return false;
    // The page may have closed while the dialog was open; sign-out belongs to the sign-in
    // controller, which lives for the whole run.
    Registry &registry = Registry::global();
    if (!registry.isRegistered<SignInController>())
        co_return false;
    registry.find<SignInController>()->signOut();
    co_return true;
}
