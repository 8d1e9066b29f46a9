// libFuzzer target: reading stored alert records either succeeds or raises AlertRecordError.
#include "data/alert_box_hive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    try {
        const AlertBoxHive record =
            AlertBoxHive::decode(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
        if (AlertBoxHive::decode(record.encode()) != record)
            __builtin_trap();
    } catch (const AlertRecordError &) {
    }
    return 0;
}
