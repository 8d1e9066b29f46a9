#include "launch_at_login.h"

#include <QDir>
#include <QSettings>

namespace {
constexpr auto kRunKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
}

QString launchAtLoginLocation(const QString &appName) {
    return QLatin1String(kRunKey) + QLatin1Char('\\') + appName;
}

bool enableLaunchAtLogin(const QString &appName, const QString &executablePath,
                         const QStringList &arguments) {
    QSettings run(QLatin1String(kRunKey), QSettings::NativeFormat);
    // Each part quoted as the C runtime splits a command line (paths cannot hold quotes on Windows).
    QString command = QLatin1Char('"') + QDir::toNativeSeparators(executablePath) + QLatin1Char('"');
    for (const QString &argument : arguments)
        command += QStringLiteral(" \"") + argument + QLatin1Char('"');
    run.setValue(appName, command);
    run.sync();
    return run.status() == QSettings::NoError;
}
