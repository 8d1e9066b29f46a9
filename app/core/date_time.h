#pragma once

#include "export.h"

#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

/// @brief A date-time of the backend's records: an instant in UTC or a local wall-clock time, to the
/// microsecond.
///
/// Qt keeps milliseconds only, so the three further digits travel beside the QDateTime. Texts are read
/// as ISO 8601 (zone designator → UTC instant, none → local time) and written back in the normalised
/// form YYYY-MM-DDTHH:MM:SS.mmm[uuu][Z].
class APP_EXPORT DateTime {
public:
    DateTime() = default;
    explicit DateTime(const QDateTime &dt, int extraMicroseconds = 0);

    /// Parses an ISO 8601 date-time text; nothing when the text is not one.
    [[nodiscard]] static std::optional<DateTime> parse(const QString &text);

    /// The normalised ISO 8601 text: YYYY-MM-DDTHH:MM:SS.mmm, three more digits when the
    /// microseconds are not zero, and "Z" for a UTC value.
    [[nodiscard]] QString toIsoString() const;

    [[nodiscard]] bool isUtc() const { return m_dt.timeSpec() == Qt::UTC; }
    [[nodiscard]] bool isValid() const { return m_dt.isValid(); }
    [[nodiscard]] const QDateTime &dateTime() const { return m_dt; }
    [[nodiscard]] int extraMicroseconds() const { return m_micros; }
    /// Microseconds since the epoch: the instant this value stands for.
    [[nodiscard]] qint64 toMicrosecondsSinceEpoch() const;

    friend bool operator==(const DateTime &a, const DateTime &b) {
        return a.isUtc() == b.isUtc() && a.toMicrosecondsSinceEpoch() == b.toMicrosecondsSinceEpoch();
    }
    /// Orders by instant, whatever the zone: a UTC and a local value of one instant are equivalent,
    /// not equal.
    friend std::weak_ordering operator<=>(const DateTime &a, const DateTime &b) {
        const qint64 x = a.toMicrosecondsSinceEpoch(), y = b.toMicrosecondsSinceEpoch();
        return x < y ? std::weak_ordering::less
                     : (y < x ? std::weak_ordering::greater : std::weak_ordering::equivalent);
    }

private:
    QDateTime m_dt;
    int m_micros = 0; // 0..999, the microseconds below the millisecond
};
