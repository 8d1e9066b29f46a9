/*
 * Converts SenderInfo to and from JSON through its field table.
 */
#include "sender_info_model.h"

SenderInfo SenderInfo::fromJson(const QJsonObject &json) {
    return recordFromJson<SenderInfo>(json);
}

JsonFields SenderInfo::toJson() const {
    return recordToJson(*this);
}
