/*
 * Converts Subscribe to and from JSON through its field table.
 */
#include "subscribe_model.h"

Subscribe Subscribe::fromJson(const QJsonObject &json) {
    return recordFromJson<Subscribe>(json);
}

JsonFields Subscribe::toJson() const {
    return recordToJson(*this);
}
