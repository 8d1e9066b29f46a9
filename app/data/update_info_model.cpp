#include "update_info_model.h"

Change Change::fromJson(const QJsonObject &json) {
    return recordFromJson<Change>(json);
}

JsonFields Change::toJson() const {
    return recordToJson(*this);
}

UpdateInfo UpdateInfo::fromJson(const QJsonObject &json) {
    return recordFromJson<UpdateInfo>(json);
}

JsonFields UpdateInfo::toJson() const {
    return recordToJson(*this);
}

QString UpdateInfo::tag() const {
    return version.value_or(QStringLiteral("null")) + QLatin1Char('+') +
           (buildNumber ? QString::number(*buildNumber) : QStringLiteral("null"));
}

QString UpdateInfo::tag(const QString &version, const QString &buildNumber) {
    return version + QLatin1Char('+') + buildNumber;
}
