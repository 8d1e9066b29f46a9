#pragma once

#include "export.h"

#include <QString>

/// @brief Files that hold one user's data (the session, tokens, alerts) are readable by that user
/// only, whatever the umask.
namespace privateFiles {

/// Creates @p path empty, readable and writable by the owner only, unless it exists. False when it
/// could not be created.
APP_EXPORT bool create(const QString &path);
/// Makes an existing @p path owner-only (files written by older versions); true when it is missing.
APP_EXPORT bool restrict(const QString &path);

} // namespace privateFiles
