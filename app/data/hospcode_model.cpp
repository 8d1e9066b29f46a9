/*
 * Converts a facility code from and to JSON through the generic record functions.
 */
#include "hospcode_model.h"

Hospcode Hospcode::fromJson(const QJsonObject &json) {
    return recordFromJson<Hospcode>(json);
}

JsonFields Hospcode::toJson() const {
    return recordToJson(*this);
}
