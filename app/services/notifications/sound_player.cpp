/*
 * Chooses the player in use: a replacement set at run time, otherwise the platform's own.
 */
#include "sound_player.h"

namespace {
SoundPlayer *&replaced() {
    static SoundPlayer *player = nullptr;
    return player;
}
} // namespace

SoundPlayer &SoundPlayer::global() {
    return replaced() ? *replaced() : platformSoundPlayer();
}

void SoundPlayer::setGlobal(SoundPlayer *player) {
    replaced() = player;
}
