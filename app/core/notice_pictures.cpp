#include "notice_pictures.h"

#include "logging.h"
#include "qml_engine.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace {

constexpr auto kInline = "inline";
constexpr auto kFull = "full";

/// The network of the thread that loads pictures: one manager per thread, as the screens' own.
QNetworkAccessManager &pictureNetwork() {
    thread_local std::unique_ptr<QNetworkAccessManager> manager(createScreenNetwork(nullptr));
    return *manager;
}

QSize fitWithin(QSize size, QSize fit) {
    return size.width() > fit.width() || size.height() > fit.height()
               ? size.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
               : size;
}

class NoticePictureResponse final : public QQuickImageResponse {
public:
    NoticePictureResponse(const QUrl &url, QSize fit)
        : m_fit(fit) {
        // Web addresses go to the screens' network, which refuses (and logs once) a host that is not
        // configured, sending nothing; anything else is refused here.
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            qCWarning(lcMain).noquote() << "A notice picture that is not a web address of a configured host "
                                           "was refused:"
                                        << url.scheme();
            // Told once the loader listens for it.
            QTimer::singleShot(0, this, [this] { finish(NoticePictures::Refusal::NotAllowed, {}); });
            return;
        }
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        m_reply = pictureNetwork().get(request);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > NoticePictures::kMaxBytes)
                refuseTooBig();
        });
        connect(m_reply, &QNetworkReply::readyRead, this, [this] {
            if (m_bytes.size() + m_reply->bytesAvailable() > NoticePictures::kMaxBytes) {
                refuseTooBig();
                return;
            }
            m_bytes += m_reply->readAll();
        });
        connect(m_reply, &QNetworkReply::finished, this, [this] { onFinished(); });
    }
    ~NoticePictureResponse() override {
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
        }
    }

    QQuickTextureFactory *textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    void cancel() override {
        if (m_reply && !m_done)
            m_reply->abort();
    }

private:
    void refuseTooBig() {
        if (m_done)
            return;
        m_bytes.clear();
        finish(NoticePictures::Refusal::TooBig, {});
        m_reply->abort();
    }
    void onFinished() {
        if (m_done)
            return;
        if (m_reply->error() != QNetworkReply::NoError) {
            finish(m_reply->error() == QNetworkReply::ContentAccessDenied
                       ? NoticePictures::Refusal::NotAllowed
                       : NoticePictures::Refusal::Unreadable,
                   {});
            return;
        }
        m_bytes += m_reply->readAll();
        if (m_bytes.size() > NoticePictures::kMaxBytes) {
            refuseTooBig();
            return;
        }
        const QByteArray bytes = std::exchange(m_bytes, {});
        const QSize fit = m_fit;
        // Never on the interface thread: a large picture takes a while to decode.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            NoticePictures::Refusal refusal = NoticePictures::Refusal::None;
            const QImage image = NoticePictures::decode(bytes, fit, &refusal);
            finish(refusal, image);
            return;
        }
        m_done = true; // nothing else may finish it meanwhile
        QPointer<NoticePictureResponse> self(this);
        QThreadPool::globalInstance()->start([self, bytes, fit] {
            NoticePictures::Refusal refusal = NoticePictures::Refusal::None;
            QImage image = NoticePictures::decode(bytes, fit, &refusal);
            QMetaObject::invokeMethod(qApp, [self, refusal, image = std::move(image)] {
                if (self) {
                    self->m_done = false;
                    self->finish(refusal, image);
                }
            });
        });
    }
    void finish(NoticePictures::Refusal refusal, const QImage &image) {
        if (m_done)
            return;
        m_done = true;
        m_image = refusal == NoticePictures::Refusal::None ? image : NoticePictures::placeholder(refusal);
        Q_EMIT finished();
    }

    QSize m_fit;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_bytes;
    QImage m_image;
    bool m_done = false;
};

} // namespace

QString NoticePictures::sourceOf(const QString &address, bool inlined) {
    return QStringLiteral("image://") + QLatin1String(kName) + QLatin1Char('/') +
           QLatin1String(inlined ? kInline : kFull) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(address));
}

bool NoticePictures::mayFetch(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && isAllowedUrl(url);
}

QQuickImageResponse *NoticePictures::requestImageResponse(const QString &id, const QSize &requestedSize) {
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString fit = id.left(slash);
    const QUrl url(QUrl::fromPercentEncoding(id.mid(slash + 1).toLatin1()), QUrl::StrictMode);
    QSize box = fit == QLatin1String(kInline) ? QSize(kInlineSide, kInlineSide) : QSize(kMaxSide, kMaxSide);
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
        box = box.boundedTo(requestedSize);
    return new NoticePictureResponse(slash < 0 ? QUrl() : url, box);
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
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        *refusal = Refusal::Unreadable;
        return {};
    }
    // A small file may claim a vast picture (a decompression bomb): its size decides, not its bytes.
    // A drawing (SVG) is drawn at the size it is shown at, so only its own stated size counts there.
    const bool drawing = reader.format() == "svg" || reader.format() == "svgz";
    if (!drawing && qint64(size.width()) * size.height() > kMaxPixels) {
        *refusal = Refusal::TooBig;
        return {};
    }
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
    painter.drawText(QRectF(64, 0, kWidth - 72, kHeight), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                     refusalText(refusal));
    return image;
}
