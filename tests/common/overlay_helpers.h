#pragma once

#include "services/overlay/overlay_service.h"

#include <QStringList>

/// The texts ("title: message") of the snackbars open now, oldest first.
inline QStringList snackbarTexts() {
    QStringList out;
    for (const QVariantMap &e : OverlayService::global().entries())
        if (e.value(QStringLiteral("kind")) == QLatin1String("snackbar")) {
            const QVariantMap p = e.value(QStringLiteral("properties")).toMap();
            out << p.value(QStringLiteral("title")).toString() + QStringLiteral(": ") +
                       p.value(QStringLiteral("message")).toString();
        }
    return out;
}

/// Closes every overlay, the newest first.
inline void closeAllOverlays() {
    while (OverlayService::global().count() > 0)
        OverlayService::global().closeTopmost();
}
