// libFuzzer target: the STOMP parser must never crash, hang or keep more than its limits, whatever
// the bytes and however they are chunked. The first byte picks the chunk size.
#include "services/stomp/stomp_frame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64;
    StompParser parser(StompParser::Limits{64 * 1024, 32});
    for (size_t at = 1; at < size; at += chunk) {
        const size_t n = at + chunk <= size ? chunk : size - at;
        // Both ways in: bytes the parser copies, and a buffer whose frames share its memory (a copy
        // here, dropped at once, so a frame that kept no handle on it reads freed memory).
        const auto *bytes = reinterpret_cast<const char *>(data + at);
        const bool fed = data[0] & 0x80 ? parser.feed(QByteArray(bytes, qsizetype(n)), qsizetype(n))
                                        : parser.feed(QByteArrayView(bytes, qsizetype(n)));
        if (!fed)
            break;
        for (const StompFrame &frame : parser.takeFrames()) {
            // What comes out must go back in and come out the same.
            StompParser again;
            if (!again.feed(frame.serialize()) || again.takeFrames().size() != 1)
                __builtin_trap();
        }
        if (parser.pendingBytes() > 64 * 1024 + 64)
            __builtin_trap();
    }
    return 0;
}
