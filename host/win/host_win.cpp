/*
 * Prepares the Windows process around the application: console output, COM, arguments and title
 * bar colour. The parts share no state, and none of them reports a failed Windows call to its
 * caller.
 */
#include "host_win.h"

#include "../host_args.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <dwmapi.h>
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

namespace host {

namespace {

void reopenOnConsole(FILE *stream, int descriptor) {
    FILE *reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0)
        _dup2(_fileno(stdout), descriptor);
}

} // namespace

void attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!IsDebuggerPresent() || !AllocConsole())
        return;
    // stdout goes first, as the fallback for stderr duplicates its descriptor.
    reopenOnConsole(stdout, 1);
    reopenOnConsole(stderr, 2);
    std::ios::sync_with_stdio();
}

ComApartment::ComApartment()
    : m_initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

// A successful CoInitializeEx, S_FALSE included, must be balanced by one CoUninitialize; a failed
// one must not be.
ComApartment::~ComApartment() {
    if (m_initialised)
        CoUninitialize();
}

std::vector<std::string> commandLineUtf8() {
    int count = 0;
    LPWSTR *words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::u16string> commandLine;
    for (int i = 0; i < count; ++i)
        commandLine.emplace_back(reinterpret_cast<const char16_t *>(words[i]));
    // The array and its strings are one block, so a single call frees them, after the copies are
    // made.
    if (words)
        LocalFree(words);
    std::vector<std::string> out;
    if (!commandLine.empty())
        out.push_back(utf16ToUtf8(commandLine.front()));
    // entryArguments drops the path, which is why it was added on its own above.
    for (std::string &argument : entryArguments(commandLine))
        out.push_back(std::move(argument));
    return out;
}

void applyTitleBarTheme(void *window) {
    DWORD light = 1;
    DWORD size = sizeof(light);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return;
    // DWM reads a four-byte BOOL here, which a C++ bool would not fill.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(static_cast<HWND>(window), DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
}

} // namespace host
