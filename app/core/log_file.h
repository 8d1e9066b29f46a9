#pragma once

#include "export.h"

#include <QString>

/// @brief The log file a user can send to IT: every log line goes to the console as before and to
/// "client.log" in a folder of the user's state, written by a thread of its own (the user-interface
/// thread never waits for the disk) and rotated by size into client.log.1, .2, … (the oldest goes).
///
/// The lines are those of the console, so the console's rules hold here too: no secret is ever
/// logged. The file holds less than the console: what a line marks with personal() (the text of a
/// notice or alert, names) is written as its length only, and anything shaped like an e-mail
/// address is masked, since a shared ward computer's next user can open the file.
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

/// Marks @p text (a notice's or alert's text, a person's name, a payload that holds them) for the
/// console only: the file gets "[N chars withheld]" in its place. Without a log file it is @p text.
APP_EXPORT QString personal(const QString &text);
/// The line as the file keeps it: marked parts withheld, e-mail addresses masked.
APP_EXPORT QString forFile(const QString &line);
/// @p text with every control character (C0, DEL, C1) written as "\xNN": what every line logged goes
/// through, so bytes from the network cannot act on a terminal or break the file's lines.
APP_EXPORT QString escapeControls(const QString &text);
/// The line as the console shows it: the marks gone.
APP_EXPORT QString forConsole(const QString &line);

} // namespace logFile
