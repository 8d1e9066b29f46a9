#pragma once

#include "export.h"

#include <QByteArray>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QUrl>

/// @brief The pictures of notices, as "image://notice/<fit>/<address>": a notice's own picture
/// ("full") and the pictures written into its Markdown ("inline", drawn at most kInlineSide wide and
/// high), whoever wrote the address.
///
/// A picture is fetched only over http(s) from a host the deployment names (never a local file, a
/// resource or a data address), at most kMaxBytes of it, and fetched and decoded on the screens'
/// picture loader thread (never the interface thread), refused when it is more than kMaxPixels. One that is
/// refused, too big or unreadable is shown as a drawn placeholder that says which, never as a gap.
class APP_EXPORT NoticePictures final : public QQuickImageProvider {
public:
    NoticePictures()
        : QQuickImageProvider(QQuickImageProvider::Image,
                              QQmlImageProviderBase::ForceAsynchronousImageLoading) {}

    static constexpr auto kName = "notice";
    static constexpr qint64 kMaxBytes = 10LL * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 40LL * 1000 * 1000;
    static constexpr int kMaxSide = 4096;
    static constexpr int kInlineSide = 480;

    /// Why a picture is not shown.
    enum class Refusal { None, NotAllowed, TooBig, Unreadable };

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    /// The provider's address of the picture at @p address, drawn whole ("full") or inline.
    [[nodiscard]] static QString sourceOf(const QString &address, bool inlined);

    /// Decodes @p bytes into a picture no larger than @p fit (keeping its shape; empty: kMaxSide),
    /// refusing more than kMaxPixels before anything is decoded. @p refusal says why it gave none.
    [[nodiscard]] static QImage decode(const QByteArray &bytes, QSize fit, Refusal *refusal);
    /// The placeholder drawn for @p refusal.
    [[nodiscard]] static QImage placeholder(Refusal refusal);
    /// The placeholder's words for @p refusal.
    [[nodiscard]] static QString refusalText(Refusal refusal);
};
