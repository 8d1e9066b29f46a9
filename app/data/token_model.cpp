/*
 * Converts Token to and from JSON through its field table.
 */
#include "token_model.h"

Token Token::fromJson(const QJsonObject &json) {
    return recordFromJson<Token>(json);
}

JsonFields Token::toJson() const {
    return recordToJson(*this);
}
