#pragma once

// The Windows-only parts of the host executable. Needs no Qt: ./test compiles it with the
// MinGW-w64 cross compiler as a check.

#include <string>
#include <vector>

namespace host {

/// Attaches to the console of the parent process; without one, and with a debugger attached,
/// opens a console of its own and points the standard streams at it.
void attachConsole();

/// COM for this thread (single-threaded apartment), for as long as the object lives.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

private:
    bool m_initialised = false;
};

/// The command line of this process, split, the program path first, as UTF-8.
std::vector<std::string> commandLineUtf8();

/// Gives @p window the dark title bar when the user's "AppsUseLightTheme" is 0, the light one when
/// it is anything else; changes nothing when the value cannot be read.
void applyTitleBarTheme(void *window);

} // namespace host
