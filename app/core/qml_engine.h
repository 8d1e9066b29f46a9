#pragma once

#include "export.h"

#include <QString>
#include <QUrl>

class QQmlEngine;

/// Makes @p engine find the client's QML module (compiled into the library's resources).
APP_EXPORT void prepareQmlEngine(QQmlEngine &engine);
/// The folder of the disk cache that network pictures of the screens go through.
APP_EXPORT QString imageCacheDirectory();
/// The main window's QML file.
APP_EXPORT QUrl mainWindowUrl();
/// Whether the screens may load @p url: local files and resources, and the hosts of the backend (its
/// pictures too), the avatar service and the sign-out animation; no other host.
APP_EXPORT bool isAllowedUrl(const QUrl &url);
/// Linux: makes the bundled fonts (Sarabun: Thai and Latin) fonts of the whole process through
/// fontconfig, so the sign-in browser shows Thai on a machine without a Thai system font. Copies them
/// to @p folder with a configuration that adds them to the system's, and points FONTCONFIG_FILE at
/// it; call before the application object exists. Answers the configuration file (empty on failure
/// and on other platforms).
APP_EXPORT QString useBundledFontsEverywhere(const QString &folder);
