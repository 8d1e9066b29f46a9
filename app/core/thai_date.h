#pragma once

#include "date_time.h"
#include "export.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// An ISO 8601 date-time text in local time, in Thai with the Buddhist-era year:
/// "5 ม.ค. 2568 • 9.07 น.". Empty when the text is not a date-time.
APP_EXPORT QString formatThaiDate(const QString &isoText);
/// The date part only: "5 ม.ค. 2568". Empty when the text is not a date-time.
APP_EXPORT QString formatThaiDateShowOnlyDate(const QString &isoText);
APP_EXPORT QString formatThaiDate(const QDateTime &dateTime);
APP_EXPORT QString formatThaiDateShowOnlyDate(const QDateTime &dateTime);

/// Whether a date chip goes between two neighbours of a newest-first feed: the first's local
/// calendar day is later than the second's. False when either is missing.
APP_EXPORT bool isToShowDateFeedWidget(const std::optional<DateTime> &first,
                                       const std::optional<DateTime> &second);

/// @brief The date helpers above for the screens.
class APP_EXPORT ThaiDates : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    Q_INVOKABLE static QString formatThaiDate(const QString &isoText) { return ::formatThaiDate(isoText); }
    Q_INVOKABLE static QString formatThaiDateShowOnlyDate(const QString &isoText) {
        return ::formatThaiDateShowOnlyDate(isoText);
    }
    Q_INVOKABLE static bool isToShowDateFeedWidget(const QString &first, const QString &second) {
        return ::isToShowDateFeedWidget(DateTime::parse(first), DateTime::parse(second));
    }
};
