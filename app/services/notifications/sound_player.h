#pragma once

#include "core/export.h"

#include <QString>

/// @brief Plays the desktop's event sounds: on Linux the freedesktop sound theme through libcanberra
/// (for notification servers that play no sounds themselves), on Windows nothing (a toast sounds by
/// itself). A missing sound theme or audio device costs one log line, never an error shown.
class APP_EXPORT SoundPlayer {
public:
    /// The sound theme's event for a new message.
    static constexpr auto kNewMessage = "message-new-instant";

    virtual ~SoundPlayer() = default;
    /// Plays the event @p eventId of the sound theme; answers whether it started.
    virtual bool play(const QString &eventId) = 0;

    /// The player the toasts use.
    static SoundPlayer &global();
    /// Replaces it (null: the platform's again); the caller keeps ownership.
    static void setGlobal(SoundPlayer *player);
};

/// The platform's own player (defined per platform).
SoundPlayer &platformSoundPlayer();
