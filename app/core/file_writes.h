#pragma once

#include "export.h"

#include <QByteArray>
#include <QString>

/// Writes @p contents to @p path whole (a new file renamed over the old one), unless the file holds
/// exactly them already: files a start makes sure of would otherwise be written and synced to disk
/// again on every start. The folder must exist. False when the file could not be written.
APP_EXPORT bool writeFileIfChanged(const QString &path, const QByteArray &contents);
