#pragma once

#include "export.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// @brief The three layouts, chosen by the window's width in logical pixels.
enum class DeviceSize { mobile, tablet, desktop };

/// Below 479: mobile; 479 up to below 991: tablet; 991 and more: desktop.
APP_EXPORT DeviceSize deviceSizeFor(double width);

/// The list's elements with @p separator between each two (none before the first or after the last).
template <class T> QList<T> divide(const QList<T> &items, const T &separator) {
    QList<T> out;
    if (items.isEmpty())
        return out;
    out.reserve(items.size() * 2 - 1);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(items.at(i));
    }
    return out;
}

/// "yyyy-MM-dd" of @p dateTime; empty for nothing.
APP_EXPORT QString dateTimeFormat(const std::optional<QDateTime> &dateTime);
/// The width of @p text on one line in @p font; nothing for no text.
APP_EXPORT std::optional<qreal> getTextWidth(const QString &text, const QFont &font);

/// @brief The helpers above for the screens.
class APP_EXPORT UiUtils : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    /// "mobile", "tablet" or "desktop" for a window @p width wide.
    Q_INVOKABLE static QString deviceSize(double width);
    /// The one-line width of @p text in Sarabun of @p pixelSize and @p weight (QFont::Weight).
    Q_INVOKABLE static qreal textWidth(const QString &text, int pixelSize, int weight = 400);
    Q_INVOKABLE static QString formatDate(const QDateTime &dateTime);
};
