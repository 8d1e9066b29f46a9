/*
 * Writes a per-user URL protocol class to the registry, so that Windows starts the program with a
 * clicked link.
 */
#include "channel_link.h"

#include <QDir>
#include <QSettings>

bool registerChannelLinkScheme(const QString &executable, const QStringList &arguments) {
    // HKEY_CURRENT_USER\Software\Classes\ovu-notification: a URL protocol opened by this program.
    QSettings scheme(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\") +
                         QLatin1String(ChannelLink::kScheme),
                     QSettings::NativeFormat);
    // Quotes keep a path or argument with spaces in one piece; Windows puts the link in place of
    // the final %1.
    QString command = QLatin1Char('"') + QDir::toNativeSeparators(executable) + QLatin1Char('"');
    for (const QString &argument : arguments)
        command += QStringLiteral(" \"") + argument + QLatin1Char('"');
    command += QStringLiteral(" \"%1\"");
    scheme.setValue(QStringLiteral("Default"), QStringLiteral("URL:OVU Notification Services"));
    // Windows takes the class for a URL protocol because this value exists.
    scheme.setValue(QStringLiteral("URL Protocol"), QString());
    const QString icon = QLatin1Char('"') + QDir::toNativeSeparators(executable) + QStringLiteral("\",0");
    scheme.setValue(QStringLiteral("DefaultIcon/Default"), icon);
    scheme.setValue(QStringLiteral("shell/open/command/Default"), command);
    // setValue() may only cache, so the status is read after sync().
    scheme.sync();
    return scheme.status() == QSettings::NoError;
}
