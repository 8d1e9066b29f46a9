#include "notification_gate.h"

ToastDecision decideToast(const ToastRequest &r) {
    using Action = ToastDecision::Action;
    if (!r.notificationsOn)
        return {Action::Drop, false, false, false, "notifications are switched off"};
    if (!r.isAlert && r.ownNotice)
        return {Action::Drop, false, false, false, "the user's own notice"};
    // Levels are a channel's: they govern its notices. Alerts (invitations, requests, answers) are the
    // user's own business and come as every toast does.
    const ChannelLevel level = r.isAlert ? ChannelLevel::All : r.level;
    switch (level) {
    case ChannelLevel::Muted:
        // Not even summed up after quiet hours: muted stays silent.
        return {Action::Drop, false, false, false, "the channel is muted"};
    case ChannelLevel::Urgent:
        // Through quiet hours, with a sound whatever the sound setting, on screen until acted on and
        // reminded; a user who looks at the channel already hears it and needs no more.
        if (r.windowShowsChannel)
            return {Action::Show, false, true, false, "the channel is urgent and on screen"};
        return {Action::Show, true, true, true, "the channel is urgent"};
    case ChannelLevel::All:
        break;
    }
    if (r.quietNow)
        return {Action::Hold, false, false, false, "quiet hours"};
    return {Action::Show, false, r.soundsOn, false, "shown"};
}
