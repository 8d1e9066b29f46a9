#include "sound_player.h"

#include "core/logging.h"

#include <canberra.h>

#include <QLibrary>

#include <optional>

namespace {

/// libcanberra, opened at the first sound rather than at every start: most runs never play one, and
/// the library with its audio back ends would otherwise be loaded and linked before the first frame.
struct Canberra {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&ca_strerror) strerror = nullptr;

    /// The library's functions, or none (with one log line) where it cannot be opened.
    static const Canberra *get() {
        static const std::optional<Canberra> library = open();
        return library ? &*library : nullptr;
    }

private:
    static std::optional<Canberra> open() {
        QLibrary library(QStringLiteral("canberra"), 0);
        if (!library.load()) {
            qCWarning(lcDesktop).noquote()
                << "No sound can be played: libcanberra cannot be loaded:" << library.errorString();
            return std::nullopt;
        }
        Canberra c;
        const auto resolve = [&library](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            return function != nullptr;
        };
        if (!resolve(c.create, "ca_context_create") || !resolve(c.destroy, "ca_context_destroy") ||
            !resolve(c.changeProps, "ca_context_change_props") || !resolve(c.play, "ca_context_play") ||
            !resolve(c.strerror, "ca_strerror")) {
            qCWarning(lcDesktop).noquote()
                << "No sound can be played: libcanberra lacks a function:" << library.errorString();
            return std::nullopt;
        }
        // Loaded for the rest of the run: the player's context is destroyed at exit.
        return c;
    }
};

/// The sound theme through libcanberra: one context for the run, made on first use.
class CanberraPlayer final : public SoundPlayer {
public:
    ~CanberraPlayer() override {
        if (m_context)
            m_library->destroy(m_context);
    }

    bool play(const QString &eventId) override {
        if (!m_context && !m_failed) {
            m_library = Canberra::get();
            if (!m_library) {
                m_failed = true; // the reason is logged once
                return false;
            }
            const int made = m_library->create(&m_context);
            if (made != CA_SUCCESS) {
                m_context = nullptr;
                failedOnce(made);
                return false;
            }
            m_library->changeProps(m_context, CA_PROP_APPLICATION_NAME, "OVU Notification Services",
                                   CA_PROP_APPLICATION_ID, "com.ovu.NotificationServices", nullptr);
        }
        if (!m_context)
            return false;
        const QByteArray id = eventId.toUtf8();
        const int played = m_library->play(m_context, 0, CA_PROP_EVENT_ID, id.constData(),
                                           CA_PROP_EVENT_DESCRIPTION, "New notice", nullptr);
        if (played != CA_SUCCESS) {
            failedOnce(played);
            return false;
        }
        return true;
    }

private:
    void failedOnce(int code) {
        if (std::exchange(m_failed, true))
            return;
        qCWarning(lcDesktop).noquote()
            << "No sound can be played (no sound theme or audio device?):" << m_library->strerror(code);
    }

    const Canberra *m_library = nullptr;
    ca_context *m_context = nullptr;
    bool m_failed = false;
};

} // namespace

SoundPlayer &platformSoundPlayer() {
    static CanberraPlayer platform;
    return platform;
}
