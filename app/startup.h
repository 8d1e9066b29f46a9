#pragma once

#include "core/export.h"

#include <QString>

#include <optional>

class Endpoint;
class Preferences;
class SignInController;

/// @brief The stored session texts, read from the preferences as they are (still encrypted).
struct APP_EXPORT StoredSession {
    std::optional<QString> user;
    std::optional<QString> jwt;

    [[nodiscard]] static StoredSession read(const Preferences &preferences);
};

/// Restores the stored session when the "user" text is present and not empty: decrypts and checks the
/// user record and the token, then activates the broker client with the stored topics, sets the user,
/// stores its id and hands the token to @p endpoint. Any failure of the record or the token leaves
/// @p signIn without a user and starts and stores nothing.
APP_EXPORT void restoreSession(const StoredSession &stored, SignInController &signIn, Endpoint &endpoint,
                               Preferences &preferences);

/// "/sign-in" without a signed-in user, "/home" with one.
APP_EXPORT QString chooseFirstRoute(const SignInController &signIn);

/// A function of the host that the entry sequence calls with the main window's native handle once
/// the window exists (the Windows host sets the title bar's theme with it).
using OvuWindowCreatedHook = void (*)(void *nativeWindow);
extern "C" APP_EXPORT void ovuSetWindowCreatedHook(OvuWindowCreatedHook hook);

/// The client's entry sequence; answers the process's exit code.
extern "C" APP_EXPORT int ovuAppMain(int argc, char *argv[]);
