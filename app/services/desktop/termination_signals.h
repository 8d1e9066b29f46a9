#pragma once

#include "core/export.h"

/// Ends the event loop as "Exit App" does when the system asks the process to end: on Linux the
/// signals of a session's end (SIGTERM at log-out or shutdown, SIGHUP when the terminal goes, SIGINT
/// for Ctrl+C). The client then ends cleanly: the alerts held back for a moment are written and the
/// one-instance lock is given back. On Windows the end of a session reaches the toolkit as a window
/// message, which ends the event loop the same way. Once per process.
APP_EXPORT void endOnTerminationSignals();
