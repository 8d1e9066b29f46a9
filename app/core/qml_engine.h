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
