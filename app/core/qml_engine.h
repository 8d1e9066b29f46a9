#pragma once

#include "export.h"

#include <QUrl>

class QQmlEngine;

/// Makes @p engine find the client's QML module (compiled into the library's resources).
APP_EXPORT void prepareQmlEngine(QQmlEngine &engine);
/// The main window's QML file.
APP_EXPORT QUrl mainWindowUrl();
