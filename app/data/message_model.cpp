/*
 * Converts a channel notice from and to JSON through the generic record functions.
 */
#include "message_model.h"

Message Message::fromJson(const QJsonObject &json) {
    return recordFromJson<Message>(json);
}

JsonFields Message::toJson() const {
    return recordToJson(*this);
}
