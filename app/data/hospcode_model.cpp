#include "hospcode_model.h"

Hospcode Hospcode::fromJson(const QJsonObject &json) {
    const JsonReader r(json, QLatin1String(recordName));
    Hospcode out;
    out.hospcode = r.text(QStringLiteral("hospcode"));
    out.name = r.text(QStringLiteral("name"));
    return out;
}

JsonFields Hospcode::toJson() const {
    JsonFields out;
    out.insert(QStringLiteral("hospcode"), json::toValue(hospcode));
    out.insert(QStringLiteral("name"), json::toValue(name));
    return out;
}
