#include "asset_images.h"

#include "logging.h"

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

AssetImageProvider::AssetImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

namespace {
/// The size a picture of @p original size is read at when @p requested is asked for.
QSize readSize(const QSize &original, const QSize &requested, bool scalable) {
    const bool none = requested.width() <= 0 && requested.height() <= 0;
    if (original.isEmpty() || none)
        return original;
    // Both sides asked for: an SVG is drawn to exactly that size.
    if (scalable && requested.width() > 0 && requested.height() > 0)
        return requested;
    // One side, or a raster picture: the smaller scale of the sides asked for, which only shrinks a
    // raster picture; its shape is kept.
    qreal ratio = 0;
    if (requested.width() > 0 && (scalable || requested.width() < original.width()))
        ratio = qreal(requested.width()) / original.width();
    if (requested.height() > 0 && (scalable || requested.height() < original.height())) {
        const qreal byHeight = qreal(requested.height()) / original.height();
        if (ratio == 0 || byHeight < ratio)
            ratio = byHeight;
    }
    if (ratio <= 0)
        return original;
    return {qRound(original.width() * ratio), qRound(original.height() * ratio)};
}
} // namespace

QImage AssetImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    // Only our pictures: a name of the images or icons folder, no way out of it (a folder's name
    // has no dot).
    static const QRegularExpression kPicture(
        QStringLiteral("^(images|icons)(/[A-Za-z0-9_-]+)*/[A-Za-z0-9_.-]+\\.(png|svg)$"));
    if (!kPicture.match(id).hasMatch()) {
        qCWarning(lcMain).noquote() << "Not one of the client's pictures:" << id;
        return {};
    }
    const bool scalable = id.endsWith(QLatin1String(".svg"));
    const QString path = QStringLiteral(":/assets/") + id;
    if (!QFile::exists(path)) {
        qCWarning(lcMain).noquote() << "The client has no picture" << id;
        return {};
    }
    // The format named, not guessed: guessing asks every format plug-in first, which loads them all.
    QImageReader reader(path, scalable ? "svg" : "png");
    reader.setAutoDetectImageFormat(false);
    const QSize original = reader.size();
    const QSize wanted = readSize(original, requestedSize, scalable);
    if (wanted.isValid() && wanted != original)
        reader.setScaledSize(wanted);
    QImage image = reader.read();
    if (image.isNull())
        qCWarning(lcMain).noquote() << "The picture" << id << "cannot be read:" << reader.errorString();
    // The picture's own size, as the reader of local files reports it (Image.sourceSize reads it).
    if (size)
        *size = original.isValid() ? original : image.size();
    return image;
}
