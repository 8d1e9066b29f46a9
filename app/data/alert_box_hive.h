#pragma once

#include "core/date_time.h"
#include "core/export.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

/// @brief Raised when stored bytes are not a readable alert record.
class APP_EXPORT AlertRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// @brief One alert of the inbox, as the alert store keeps it: one record per user, kind and channel.
///
/// Stored as a count byte (8) followed by field number and value for fields 0 to 7; each value
/// carries a type tag, so a reader skips field numbers it does not know.
struct APP_EXPORT AlertBoxHive {
    static constexpr int typeId = 1;

    QString id;                        // 0, required: the key it is stored under
    QString alertType;                 // 1, required
    std::optional<DateTime> createdAt; // 2
    std::optional<QJsonObject> data;   // 3: the payload
    bool isRead = false;               // 4, required
    std::optional<qint64> unreadCount; // 5: NEW_FEED only
    std::optional<qint64> userId;      // 6
    std::optional<bool> isAccepted;    // 7: unset, accepted (true) or declined (false)

    [[nodiscard]] QByteArray encode() const;
    /// Reads a stored record; throws AlertRecordError ("Not enough bytes available." when cut short).
    [[nodiscard]] static AlertBoxHive decode(QByteArrayView bytes);

    friend bool operator==(const AlertBoxHive &, const AlertBoxHive &) = default;
};

/// The record keys: userId + "_key_<kind>_" + channelId, an absent value written as "null".
APP_EXPORT QString alertKey(std::optional<qint64> userId, const char *kind, std::optional<qint64> channelId);
