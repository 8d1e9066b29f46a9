/*
 * Loads the pictures of notices for QML and answers a refused one with a drawn placeholder.
 * sourceOf() builds the address, requestImage() takes it apart again, fetch() downloads the bytes,
 * and decode() checks and scales them. A Refusal travels through these steps by pointer: once
 * fetch() sets it, decoding is skipped, and placeholder() draws the words that refusalText() has
 * for it. Bytes are limited while they arrive and pixels before they are decoded. Nothing is kept
 * between two requests.
 */
#include "notice_pictures.h"

#include "logging.h"
#include "qml_engine.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QTimer>

#include <memory>

namespace {

// Written by sourceOf() and read by requestImage(), where anything other than kInline gets the
// large box.
constexpr auto kInline = "inline";
constexpr auto kFull = "full";
constexpr int kFetchTimeoutMs = 30000;

// Shrinks but never enlarges. The lower bound saves very thin pictures: 10000x1 in a 480x480 box
// would scale to 480x0 and becomes 480x1.
QSize fitWithin(QSize size, QSize fit) {
    return size.width() > fit.width() || size.height() > fit.height()
               ? size.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
               : size;
}

/// Fetches @p url on this thread (the picture loader's), at most NoticePictures::kMaxBytes of it.
QByteArray fetch(const QUrl &url, NoticePictures::Refusal *refusal) {
    // Web addresses go to the screens' network, which refuses (and logs once) a host that is not
    // configured, sending nothing; anything else is refused here.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qCWarning(lcMain).noquote() << "A notice picture that is not a web address of a configured host "
                                       "was refused:"
                                    << url.scheme();
        *refusal = NoticePictures::Refusal::NotAllowed;
        return {};
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    // A manager of its own, made and gone on this thread: nothing of it outlives the load.
    const std::unique_ptr<QNetworkAccessManager> network(createScreenNetwork(nullptr));
    // Must be declared after the manager so that it is destroyed first: the manager is its parent
    // and would otherwise delete it, leaving this pointer to delete it again.
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    QByteArray bytes;
    bool tooBig = false;
    // Also the context of the connections and the timer below. As it is destroyed before the reply
    // and the buffer, no handler can run once these are gone.
    QEventLoop loop;
    const auto refuseTooBig = [&] {
        // Set before abort(), which can emit finished() at once and leaves an error on the reply.
        tooBig = true;
        bytes.clear();
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        // Ends the download early when the announced length is too large. The header may be absent
        // or wrong, so readyRead counts for itself.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > NoticePictures::kMaxBytes)
            refuseTooBig();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Checks before copying: with 10,000,000 bytes held and 500,000 waiting, the sum exceeds
        // the limit of 10,485,760 and the waiting bytes are never added.
        if (tooBig || bytes.size() + reply->bytesAvailable() > NoticePictures::kMaxBytes)
            return refuseTooBig();
        bytes += reply->readAll();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Limits the whole load to 30 seconds, even if data is still arriving. The abort leaves a
    // cancel error, which ends as Unreadable below.
    QTimer::singleShot(kFetchTimeoutMs, &loop, [&] { reply->abort(); });
    // If the reply has already finished, its signal is gone and exec() would have nothing to end
    // it but the timer.
    if (!reply->isFinished())
        loop.exec();
    // Has to come before the error check: the abort of an oversized picture is an error too and
    // would be reported as Unreadable.
    if (tooBig) {
        *refusal = NoticePictures::Refusal::TooBig;
        return {};
    }
    if (reply->error() != QNetworkReply::NoError) {
        *refusal = reply->error() == QNetworkReply::ContentAccessDenied ? NoticePictures::Refusal::NotAllowed
                                                                        : NoticePictures::Refusal::Unreadable;
        return {};
    }
    // Takes what arrived after the last readyRead, so the size is checked once more.
    bytes += reply->readAll();
    if (bytes.size() > NoticePictures::kMaxBytes) {
        *refusal = NoticePictures::Refusal::TooBig;
        return {};
    }
    return bytes;
}

} // namespace

// Percent-encoding turns "a/b?c" into "a%2Fb%3Fc", so the address stays one piece and the first
// plain slash in the id is the one after the fit.
QString NoticePictures::sourceOf(const QString &address, bool inlined) {
    return QStringLiteral("image://") + QLatin1String(kName) + QLatin1Char('/') +
           QLatin1String(inlined ? kInline : kFull) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(address));
}

QImage NoticePictures::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString fit = id.left(slash);
    // An id without a slash gives an empty URL, which fetch() refuses as NotAllowed.
    const QUrl url =
        slash < 0 ? QUrl() : QUrl(QUrl::fromPercentEncoding(id.mid(slash + 1).toLatin1()), QUrl::StrictMode);
    QSize box = fit == QLatin1String(kInline) ? QSize(kInlineSide, kInlineSide) : QSize(kMaxSide, kMaxSide);
    // A requested size counts only when both sides are given, and can only shrink the box:
    // 200x1000 on an inline picture gives 200x480.
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
        box = box.boundedTo(requestedSize);
    Refusal refusal = Refusal::None;
    const QByteArray bytes = fetch(url, &refusal);
    QImage image = refusal == Refusal::None ? decode(bytes, box, &refusal) : QImage();
    if (refusal != Refusal::None)
        image = placeholder(refusal);
    // Reports the size of the image returned, after scaling or as a placeholder, not that of the
    // file.
    if (size)
        *size = image.size();
    return image;
}

QImage NoticePictures::decode(const QByteArray &bytes, QSize fit, Refusal *refusal) {
    *refusal = Refusal::None;
    if (bytes.size() > kMaxBytes) {
        *refusal = Refusal::TooBig;
        return {};
    }
    if (!fit.isValid() || fit.isEmpty())
        fit = QSize(kMaxSide, kMaxSide);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Asks for the size ahead of read(), so the limits apply before the pixels are decoded. A
    // format that cannot tell its size counts as Unreadable.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        *refusal = Refusal::Unreadable;
        return {};
    }
    // A small file may claim a vast picture (a decompression bomb): its size decides, not its bytes.
    // A drawing (SVG) is drawn at the size it is shown at, so only its own stated size counts there.
    const bool drawing = reader.format() == "svg" || reader.format() == "svgz";
    // Multiplied as qint64, since 100000x100000 would overflow an int. 8000x5000 is exactly the
    // limit and passes; 8000x6000 is refused.
    if (!drawing && qint64(size.width()) * size.height() > kMaxPixels) {
        *refusal = Refusal::TooBig;
        return {};
    }
    // A 4000x3000 picture in the inline box is read at 480x360. The scaled size must be set before
    // read() to have an effect.
    const QSize shown = fitWithin(size, fit.boundedTo(QSize(kMaxSide, kMaxSide)));
    if (shown != size)
        reader.setScaledSize(shown);
    QImage image = reader.read();
    if (image.isNull()) {
        *refusal = Refusal::Unreadable;
        return {};
    }
    return image;
}

QString NoticePictures::refusalText(Refusal refusal) {
    switch (refusal) {
    case Refusal::NotAllowed:
        return QStringLiteral("ไม่แสดงรูปภาพนี้ เพราะไม่ได้มาจากแหล่งที่ระบบอนุญาต");
    case Refusal::TooBig:
        return QStringLiteral("ไม่แสดงรูปภาพนี้ เพราะรูปภาพใหญ่เกินไป");
    case Refusal::Unreadable:
        return QStringLiteral("โหลดรูปภาพนี้ไม่ได้");
    case Refusal::None:
        break;
    }
    return {};
}

QImage NoticePictures::placeholder(Refusal refusal) {
    constexpr int kWidth = 420;
    constexpr int kHeight = 64;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x9a, 0xa3, 0xb2), 1));
    painter.setBrush(QColor(0xee, 0xf0, 0xf3));
    // The half-pixel inset puts the one-pixel outline on whole pixels, its centre running from 0.5
    // to 419.5 across.
    painter.drawRoundedRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1), 8, 8);
    // A picture frame with a stroke through it.
    const QRectF frame(16, 18, 34, 28);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x5b, 0x64, 0x73), 2));
    painter.drawRoundedRect(frame, 3, 3);
    painter.drawLine(QPointF(frame.left() + 6, frame.bottom() - 6),
                     QPointF(frame.left() + 14, frame.top() + 12));
    painter.drawLine(QPointF(frame.left() + 14, frame.top() + 12),
                     QPointF(frame.right() - 6, frame.bottom() - 6));
    painter.setPen(QPen(QColor(0xc6, 0x28, 0x28), 2.5));
    painter.drawLine(frame.bottomLeft() + QPointF(-3, 3), frame.topRight() + QPointF(3, -3));
    QFont font(QStringLiteral("Sarabun"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(0x33, 0x3a, 0x46));
    // Starts right of the drawn frame, whose stroke ends at 53, and stops at 412, which leaves a
    // margin of 8.
    painter.drawText(QRectF(64, 0, kWidth - 72, kHeight), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                     refusalText(refusal));
    return image;
}
