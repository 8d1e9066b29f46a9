/*
 * Turns date-times into Thai display text and tells whether two neighbouring entries fall on
 * different local days. The text overloads parse through localTime, then hand over to the
 * QDateTime overloads, which build their day part with thaiDay. Invalid input gives an empty
 * string, or false in the comparison.
 */
#include "thai_date.h"

#include <QLocale>

namespace {

const QLocale &thai() {
    static const QLocale locale(QLocale::Thai, QLocale::Thailand);
    return locale;
}

/// "d MMM" with the Thai (CLDR) abbreviated month, a blank, and the Buddhist-era year.
QString thaiDay(const QDateTime &local) {
    // Only the year is shifted, by 543: 2025 is written as 2568.
    return thai().toString(local.date(), QStringLiteral("d MMM")) + QLatin1Char(' ') +
           QString::number(local.date().year() + 543);
}

std::optional<QDateTime> localTime(const QString &isoText) {
    const std::optional<DateTime> parsed = DateTime::parse(isoText);
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    return parsed->dateTime().toLocalTime();
}

} // namespace

QString formatThaiDate(const QDateTime &dateTime) {
    if (!dateTime.isValid())
        return {};
    const QDateTime local = dateTime.toLocalTime();
    return thaiDay(local) + QStringLiteral(" • ") + local.toString(QStringLiteral("H.mm")) +
           QStringLiteral(" น.");
}

QString formatThaiDateShowOnlyDate(const QDateTime &dateTime) {
    if (!dateTime.isValid())
        return {};
    return thaiDay(dateTime.toLocalTime());
}

QString formatThaiDate(const QString &isoText) {
    const auto local = localTime(isoText);
    return local ? formatThaiDate(*local) : QString();
}

QString formatThaiDateShowOnlyDate(const QString &isoText) {
    const auto local = localTime(isoText);
    return local ? formatThaiDateShowOnlyDate(*local) : QString();
}

// Compares local calendar days, not elapsed time: 00:10 against 23:50 the evening before is true,
// while the same day or a reversed order is false.
bool isToShowDateFeedWidget(const std::optional<DateTime> &first, const std::optional<DateTime> &second) {
    if (!first || !second || !first->isValid() || !second->isValid())
        return false;
    return first->dateTime().toLocalTime().date() > second->dateTime().toLocalTime().date();
}
