#pragma once

#include "core/export.h"

#include <QString>

/// @brief How loud a followed channel is: every notice as it comes (the default), none (muted: stored,
/// listed and counted, never toasted or sounded), or urgent (a toast that stays, with a sound, shown in
/// quiet hours too and reminded until the channel is opened).
enum class ChannelLevel { All, Muted, Urgent };

/// @brief One notice or alert that may become a toast, with everything the decision depends on.
struct APP_EXPORT ToastRequest {
    ChannelLevel level = ChannelLevel::All; ///< its channel's level (alerts are not leveled)
    bool isAlert = false;
    bool ownNotice = false;          ///< the user's own notice, back from the broker
    bool notificationsOn = true;     ///< the user's switch: off means off, urgent channels included
    bool quietNow = false;           ///< quiet hours are on and now is inside them
    bool soundsOn = false;           ///< the user's sound setting (urgent channels sound regardless)
    bool windowShowsChannel = false; ///< the window is on screen with this channel open
};

/// @brief What becomes of a ToastRequest.
struct APP_EXPORT ToastDecision {
    enum class Action { Show, Hold, Drop };
    Action action = Action::Drop;
    bool critical = false; ///< stays on screen until the user acts on it
    bool sound = false;
    bool remind = false;     ///< shown again every few minutes until the channel is opened
    const char *reason = ""; ///< for the log (no personal text)

    bool operator==(const ToastDecision &other) const {
        return action == other.action && critical == other.critical && sound == other.sound &&
               remind == other.remind;
    }
};

/// The one place that decides whether a notice or an alert is shown now, held for the end of quiet
/// hours, or dropped, and how loud it is.
[[nodiscard]] APP_EXPORT ToastDecision decideToast(const ToastRequest &request);
