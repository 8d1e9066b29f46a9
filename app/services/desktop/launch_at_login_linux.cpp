#include "launch_at_login.h"

#include "core/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

bool enableLaunchAtLogin(const QString &appName, const QString &executablePath,
                         const QStringList &arguments) {
    const QString path = launchAtLoginLocation(appName);
    QString commandLine = quotedArgument(executablePath);
    for (const QString &argument : arguments)
        commandLine += QLatin1Char(' ') + quotedArgument(argument);
    const QByteArray entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                            "X-GNOME-Autostart-enabled=true\nHidden=false\nNoDisplay=false\n")
                                 .arg(appName, commandLine)
                                 .toUtf8();
    // Every start makes sure of the entry, but writes it only when it differs: a start would
    // otherwise wait for the disk to take the same file.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == entry)
        return true;
    existing.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcDesktop).noquote() << "Cannot write the autostart entry" << path;
        return false;
    }
    file.write(entry);
    return file.commit();
}
