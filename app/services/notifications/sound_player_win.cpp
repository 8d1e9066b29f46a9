#include "sound_player.h"

namespace {

/// Windows: a toast plays the system's notification sound by itself.
class ToastSound final : public SoundPlayer {
public:
    bool play(const QString &) override { return true; }
};

SoundPlayer *&replaced() {
    static SoundPlayer *player = nullptr;
    return player;
}

} // namespace

SoundPlayer &SoundPlayer::global() {
    static ToastSound platform;
    return replaced() ? *replaced() : platform;
}

void SoundPlayer::setGlobal(SoundPlayer *player) {
    replaced() = player;
}
