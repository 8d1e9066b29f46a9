#pragma once

#include "core/export.h"

struct ChannelLink;
struct ToastTarget;

/// @brief The glue above the feature modules: what the broker's messages and the toasts' clicks do
/// to the features. The platform services below (broker client, toast service) name no feature;
/// start-up hands them these handlers.
namespace realtime {

/// Makes the foreground broker client hand its messages to the dispatch, and toast clicks open
/// their place.
APP_EXPORT void install();

/// A click on a toast: the window comes to the front and the alert page or the channel opens.
APP_EXPORT void onToastActivated(const ToastTarget &target);

/// A channel link: the window comes to the front and the channel opens when the user follows it;
/// a snackbar says why when it cannot (signed out, not followed, the list did not load).
APP_EXPORT void openChannelLink(const ChannelLink &link);

} // namespace realtime
