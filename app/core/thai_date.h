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

/// @brief The notice date for the screens (a feed's date chips come from its controller).
class APP_EXPORT ThaiDates : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    Q_INVOKABLE static QString formatThaiDate(const QString &isoText) { return ::formatThaiDate(isoText); }
};
