#pragma once

#include "export.h"

#include <QString>

/// @brief The log file a user can send to IT: every log line goes to the console as before and to
/// "client.log" in a folder of the user's state, written by a thread of its own (the user-interface
/// thread never waits for the disk) and rotated by size into client.log.1, .2, … (the oldest goes).
///
/// The lines are those of the console, so the console's rules hold here too: no secret is ever
/// logged.
namespace logFile {

constexpr qint64 kDefaultMaxBytes = 2 * 1024 * 1024;
constexpr int kDefaultKeptFiles = 3;

/// The log folder: the user's state folder (XDG_STATE_HOME, ~/.local/state on Linux; the local
/// application data on Windows) + "OVU/ovu_notification_services/logs".
APP_EXPORT QString defaultFolder();
/// Starts writing into @p folder (made owner-only); answers whether the file could be opened. A
/// second call moves to the new folder.
APP_EXPORT bool install(const QString &folder, qint64 maxBytes = kDefaultMaxBytes,
                        int keptFiles = kDefaultKeptFiles);
/// Waits until every line logged so far is in the file.
APP_EXPORT void flush();
/// Stops writing to the file (the console goes on).
APP_EXPORT void uninstall();
/// The file written now; empty when none.
APP_EXPORT QString currentPath();

} // namespace logFile
