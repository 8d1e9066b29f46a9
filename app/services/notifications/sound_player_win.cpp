#include "sound_player.h"

namespace {

/// Windows: a toast plays the system's notification sound by itself.
class ToastSound final : public SoundPlayer {
public:
    bool play(const QString &) override { return true; }
};

} // namespace

SoundPlayer &platformSoundPlayer() {
    static ToastSound platform;
    return platform;
}
