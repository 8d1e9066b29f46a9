#include "launch_at_login.h"

#include <QDir>
#include <QSettings>

namespace {
constexpr auto kRunKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
}

QString launchAtLoginLocation(const QString &appName) {
    return QLatin1String(kRunKey) + QLatin1Char('\\') + appName;
}

bool enableLaunchAtLogin(const QString &appName, const QString &executablePath) {
    QSettings run(QLatin1String(kRunKey), QSettings::NativeFormat);
    run.setValue(appName, QLatin1Char('"') + QDir::toNativeSeparators(executablePath) + QLatin1Char('"'));
    run.sync();
    return run.status() == QSettings::NoError;
}
