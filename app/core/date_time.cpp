#include "date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

DateTime::DateTime(const QDateTime &dt, int extraMicroseconds)
    : m_dt(dt)
    , m_micros(extraMicroseconds) {}

std::optional<DateTime> DateTime::parse(const QString &text) {
    // Date, optional time (with optional seconds and fraction), optional zone: "Z" or ±hh[:mm].
    // Separators may be left out as ISO 8601's basic form allows; a space may stand for "T".
    static const QRegularExpression re(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                       R"((?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, micros = 0;
    if (m.capturedLength(4)) {
        hour = m.captured(4).toInt();
        minute = m.capturedLength(5) ? m.captured(5).toInt() : 0;
        second = m.capturedLength(6) ? m.captured(6).toInt() : 0;
        if (m.capturedLength(7)) {
            // Keep microseconds; further digits are cut, not rounded.
            const QString fraction = QString(m.captured(7) + QStringLiteral("000000")).left(6);
            micros = fraction.toInt();
        }
    }
    bool nextDay = false;
    if (hour == 24 && minute == 0 && second == 0 && micros == 0) { // ISO's end of day
        hour = 0;
        nextDay = true;
    }
    const QTime time(hour, minute, second, micros / 1000);
    if (!time.isValid())
        return std::nullopt;

    const bool hasZone = m.capturedLength(8) > 0;
    QDateTime dt;
    if (hasZone) {
        dt = QDateTime(nextDay ? date.addDays(1) : date, time, Qt::UTC);
        if (m.capturedLength(9)) {
            const int offsetMinutes = m.captured(10).toInt() * 60 + m.captured(11).toInt();
            const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
            // The text names local time at that offset: subtract the offset to reach UTC.
            dt = dt.addSecs(-sign * offsetMinutes * 60);
        }
    } else {
        dt = QDateTime(nextDay ? date.addDays(1) : date, time, Qt::LocalTime);
    }
    if (!dt.isValid())
        return std::nullopt;
    return DateTime(dt, micros % 1000);
}

QString DateTime::toIsoString() const {
    if (!m_dt.isValid())
        return {};
    QString text = m_dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (m_micros != 0)
        text += QStringLiteral("%1").arg(m_micros, 3, 10, QLatin1Char('0'));
    if (isUtc())
        text += QLatin1Char('Z');
    return text;
}

qint64 DateTime::toMicrosecondsSinceEpoch() const {
    return m_dt.toMSecsSinceEpoch() * 1000 + m_micros;
}
