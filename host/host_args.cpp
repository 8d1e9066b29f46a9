/*
 * Turns a split UTF-16 command line into UTF-8 arguments, decoding each code point from one or two
 * units and writing it as one to four bytes.
 */
#include "host_args.h"

namespace host {

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // A single unit needs at most three bytes and a surrogate pair four for its two units, so the
    // string does not have to grow again.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return {};
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return {};
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> entryArguments(const std::vector<std::u16string> &commandLine) {
    std::vector<std::string> out;
    // With no words, or just the path, the result is empty.
    for (std::size_t i = 1; i < commandLine.size(); ++i)
        out.push_back(utf16ToUtf8(commandLine[i]));
    return out;
}

} // namespace host
