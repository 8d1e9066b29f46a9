#pragma once

#include "core/export.h"

#include <QString>
#include <QStringList>

/// Starts @p executablePath with @p arguments at log-in under @p appName: an XDG autostart entry on
/// Linux, the current user's Run key on Windows. Answers whether the entry is in place.
APP_EXPORT bool enableLaunchAtLogin(const QString &appName, const QString &executablePath,
                                    const QStringList &arguments = {});
/// Where the autostart entry lives (the .desktop file on Linux, the Run key on Windows).
APP_EXPORT QString launchAtLoginLocation(const QString &appName);
