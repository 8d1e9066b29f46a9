#pragma once

#include "export.h"

#include <QQuickImageProvider>

/// @brief The screens' own pictures and icons, compiled into the library, as "image://assets/<path>"
/// for the resource ":/assets/<path>" (a picture of the images or icons folder only).
///
/// Read here rather than by the screens' picture reader: the first local file that reader opens
/// makes it list every image format of the system, which loads each format's plug-in and its
/// libraries (TIFF, WebP, MNG, JPEG and theirs) before the first screen is drawn. A PNG is read by
/// the built-in reader and an SVG by the SVG plug-in alone. A size asked for (sourceSize) is met as
/// for a local file: an SVG is drawn at it, a larger picture is scaled down into it keeping its
/// shape, a smaller one is left as it is.
class APP_EXPORT AssetImageProvider final : public QQuickImageProvider {
public:
    /// The provider's name in the addresses.
    static constexpr auto kName = "assets";

    AssetImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
