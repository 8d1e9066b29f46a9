#include "launch_at_login.h"

#include "core/logging.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

QString launchAtLoginLocation(const QString &appName) {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart/") + appName + QStringLiteral(".desktop"));
}

namespace {
/// A desktop-entry Exec argument: quoted, with the characters desktop entries reserve escaped.
QString quotedArgument(const QString &path) {
    QString escaped;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
} // namespace

bool enableLaunchAtLogin(const QString &appName, const QString &executablePath) {
    const QString path = launchAtLoginLocation(appName);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcDesktop).noquote() << "Cannot write the autostart entry" << path;
        return false;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                         "X-GNOME-Autostart-enabled=true\nHidden=false\nNoDisplay=false\n")
                              .arg(appName, quotedArgument(executablePath));
    file.write(entry.toUtf8());
    return file.commit();
}
