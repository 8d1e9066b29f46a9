#pragma once

#include "core/record_fields.h"

/// @brief One line of the release notes: the kind of change and what changed (both free text).
struct APP_EXPORT Change {
    std::optional<QString> type;
    std::optional<QString> message;

    static constexpr const char *recordName = "Change";

    static constexpr auto fields() {
        return std::make_tuple(field("type", &Change::type), field("message", &Change::message));
    }

    [[nodiscard]] static Change fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
};

/// @brief The update host's version manifest: the offered version and build, its date, the
/// installer's address and SHA-256, and the release notes.
///
/// Every field is optional; fromJson raises RecordError naming the key when a present value has the
/// wrong JSON type. Absent or null "changes" give an empty list.
struct APP_EXPORT UpdateInfo {
    std::optional<QString> version;
    std::optional<qint64> buildNumber;
    std::optional<QDate> date;
    std::optional<QString> downloadUrl;
    /// The installer's SHA-256 as hexadecimal text.
    std::optional<QString> sha256;
    QList<Change> changes;

    static constexpr const char *recordName = "UpdateInfo";

    static constexpr auto fields() {
        return std::make_tuple(
            field("version", &UpdateInfo::version), field("buildNumber", &UpdateInfo::buildNumber),
            field("date", &UpdateInfo::date), field("downloadUrl", &UpdateInfo::downloadUrl),
            field("sha256", &UpdateInfo::sha256), field("changes", &UpdateInfo::changes));
    }

    [[nodiscard]] static UpdateInfo fromJson(const QJsonObject &json);
    [[nodiscard]] JsonFields toJson() const;
    /// version + "+" + buildNumber, "null" standing for a missing value.
    [[nodiscard]] QString tag() const;
    /// The same tag of a running application.
    [[nodiscard]] static QString tag(const QString &version, const QString &buildNumber);
    /// Whether this release comes after the running one: the dotted version compared number by
    /// number, then the build number. A manifest without a version or build number, or one that
    /// offers an older release (a replayed old manifest), is never newer.
    [[nodiscard]] bool isNewerThan(const QString &runningVersion, const QString &runningBuild) const;
};
