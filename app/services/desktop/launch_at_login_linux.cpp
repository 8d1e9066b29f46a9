/*
 * Keeps an XDG autostart entry for the program in the user's configuration folder.
 * enableLaunchAtLogin() takes the path from launchAtLoginLocation(), builds the Exec line from
 * separately quoted parts and hands the finished bytes to writeFileIfChanged(), whose answer
 * decides the result.
 */
#include "launch_at_login.h"

#include "core/file_writes.h"
#include "core/logging.h"

#include <QDir>
#include <QFileInfo>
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
    // A single % starts a field code such as %u in an Exec line, so a literal one is doubled. With
    // the escapes above, /opt/a$b/5% becomes "/opt/a\$b/5%%", quotes included.
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
} // namespace

bool enableLaunchAtLogin(const QString &appName, const QString &executablePath,
                         const QStringList &arguments) {
    const QString path = launchAtLoginLocation(appName);
    QString commandLine = quotedArgument(executablePath);
    for (const QString &argument : arguments)
        commandLine += QLatin1Char(' ') + quotedArgument(argument);
    // Both values go into one arg() call, which fills the placeholders in a single pass. With two
    // chained calls, a "%2" inside appName would be taken for the second placeholder.
    const QByteArray entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                            "X-GNOME-Autostart-enabled=true\nHidden=false\nNoDisplay=false\n")
                                 .arg(appName, commandLine)
                                 .toUtf8();
    // Every start makes sure of the entry; it is written only when it differs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeFileIfChanged(path, entry)) {
        qCWarning(lcDesktop).noquote() << "Cannot write the autostart entry" << path;
        return false;
    }
    return true;
}
