/*
 * Converts the update manifest and its change lines to and from JSON, and decides whether the
 * offered release comes after the running one. For that decision both dotted versions become lists
 * of numbers, and the build number counts only when the lists are equal.
 */
#include "update_info_model.h"

#include <algorithm>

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

namespace {

/// The numbers of a dotted version ("68.4.9"); empty when a part is not a number.
QList<qint64> versionNumbers(const QString &version) {
    QList<qint64> numbers;
    // split keeps empty parts, so "1..2" or an empty text yields a part that fails to convert and
    // the whole version is rejected.
    for (const QString &part : version.split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 n = part.toLongLong(&ok);
        if (!ok || n < 0)
            return {};
        numbers << n;
    }
    // One number is always left, so "0.0" becomes 0 and not the empty list that means unreadable.
    while (numbers.size() > 1 && numbers.last() == 0)
        numbers.removeLast(); // 1.2 and 1.2.0 are one version
    return numbers;
}

} // namespace

bool UpdateInfo::isNewerThan(const QString &runningVersion, const QString &runningBuild) const {
    if (!version || !buildNumber)
        return false;
    const QList<qint64> offered = versionNumbers(*version);
    const QList<qint64> running = versionNumbers(runningVersion);
    if (offered.isEmpty() || running.isEmpty())
        return false;
    // Numbers, not text, are compared: 68.10 comes after 68.9 because 10 > 9. A shorter list that
    // matches so far is the older one, as 1.2 is before 1.2.1.
    if (offered != running)
        return std::lexicographical_compare(running.begin(), running.end(), offered.begin(), offered.end());
    bool ok = false;
    const qint64 build = runningBuild.toLongLong(&ok);
    return ok && *buildNumber > build;
}
