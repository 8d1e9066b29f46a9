/*
 * Plays theme events through a libcanberra context that the first play creates and later plays
 * share. Success means libcanberra accepted the request, since ca_context_play does not wait for
 * the sound to end.
 */
#include "sound_player.h"

#include "core/logging.h"

#include <canberra.h>

namespace {

/// The sound theme through libcanberra: one context for the run, made on first use.
class CanberraPlayer final : public SoundPlayer {
public:
    ~CanberraPlayer() override {
        if (m_context)
            ca_context_destroy(m_context);
    }

    bool play(const QString &eventId) override {
        // A failed creation is not tried again, because m_failed stays set. After a failed play
        // the context still exists, so later events are tried as usual.
        if (!m_context && !m_failed) {
            const int made = ca_context_create(&m_context);
            if (made != CA_SUCCESS) {
                m_context = nullptr;
                failedOnce(made);
                return false;
            }
            ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "OVU Notification Services",
                                    CA_PROP_APPLICATION_ID, "com.ovu.NotificationServices", nullptr);
        }
        if (!m_context)
            return false;
        const QByteArray id = eventId.toUtf8();
        const int played = ca_context_play(m_context, 0, CA_PROP_EVENT_ID, id.constData(),
                                           CA_PROP_EVENT_DESCRIPTION, "New notice", nullptr);
        if (played != CA_SUCCESS) {
            failedOnce(played);
            return false;
        }
        return true;
    }

private:
    void failedOnce(int code) {
        // Both failure paths share this flag, so only the first failure of either kind is logged
        // and later ones just answer false.
        if (std::exchange(m_failed, true))
            return;
        qCWarning(lcDesktop).noquote()
            << "No sound can be played (no sound theme or audio device?):" << ca_strerror(code);
    }

    ca_context *m_context = nullptr;
    bool m_failed = false;
};

} // namespace

SoundPlayer &platformSoundPlayer() {
    static CanberraPlayer platform;
    return platform;
}
