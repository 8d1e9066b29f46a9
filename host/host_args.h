#pragma once

// The host's entry arguments: needs no Qt, so it compiles for every target the host has.

#include <string>
#include <string_view>
#include <vector>

namespace host {

/// UTF-16 text as UTF-8; empty when the text is not valid UTF-16 (an unpaired surrogate).
std::string utf16ToUtf8(std::u16string_view text);

/// The application's entry arguments from the split command line: the program path is dropped,
/// each argument is converted to UTF-8 (one that does not convert becomes empty).
std::vector<std::string> entryArguments(const std::vector<std::u16string> &commandLine);

} // namespace host
