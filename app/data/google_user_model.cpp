/*
 * Converts a user account from and to JSON through the generic record functions.
 */
#include "google_user_model.h"

GoogleUser GoogleUser::fromJson(const QJsonObject &json) {
    return recordFromJson<GoogleUser>(json);
}

JsonFields GoogleUser::toJson() const {
    return recordToJson(*this);
}
