#pragma once

#include "core/export.h"

/// Keeps a "NEW_FEED" record of every received notice in the alert store, under the key of its user
/// and channel, with the count the followed lists answered. The user's own notice leaves none: it is
/// nothing new to him, and the side bar's alert dot (which follows the store) stays dark for it.
APP_EXPORT void keepNoticeRecords();
