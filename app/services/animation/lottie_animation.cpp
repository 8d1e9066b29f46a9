/*
 * Turns a Lottie source into frames painted by a Qt Quick item. A new source goes through load(),
 * which drops the old animation and download, then reads a local file or starts a fetch; both
 * paths end in play(), or in failed(), which tries the local fallback. From then on the timer
 * drives advance(), which renders one frame into m_image, and paint() only scales that image onto
 * the item. A restart must go through load(), since play() itself leaves m_frame as it is.
 */
#include "lottie_animation.h"

#include "core/network_proxy.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>

#include <rlottie.h>

#include <cmath>

Q_LOGGING_CATEGORY(lcLottie, "LOTTIE")

LottieAnimation::LottieAnimation(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LottieAnimation::advance);
    // A finished run that is shown again starts the timer too; with m_loops off, the first tick
    // finds m_frame at the end and stops it.
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        // Hidden, it costs nothing.
        if (!isVisible())
            m_timer.stop();
        else if (m_animation)
            m_timer.start();
    });
}

LottieAnimation::~LottieAnimation() = default;

void LottieAnimation::setSource(const QUrl &source) {
    if (m_source == source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    load();
}

void LottieAnimation::setLoops(bool loops) {
    if (m_loops == loops)
        return;
    m_loops = loops;
    Q_EMIT loopsChanged();
    // After a run that has ended, m_frame equals the frame total, so the next advance() wraps to 0
    // and the animation plays again.
    if (m_loops && m_animation && !m_timer.isActive() && isVisible())
        m_timer.start();
}

int LottieAnimation::frameCount() const {
    return m_animation ? int(m_animation->totalFrame()) : 0;
}

void LottieAnimation::setStatus(Status status) {
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void LottieAnimation::setFallbackSource(const QUrl &source) {
    if (m_fallback == source)
        return;
    m_fallback = source;
    Q_EMIT fallbackSourceChanged();
    // Only a failure already reported needs the new fallback now; load() tries the source again
    // first and reaches the fallback only if that fails too.
    if (m_status == Error)
        load();
}

void LottieAnimation::load() {
    m_timer.stop();
    if (m_reply) {
        // Disconnected before abort(), because abort() emits finished() and would report the
        // replaced source as failed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_animation.reset();
    m_loaded.clear();
    m_frame = 0;
    m_image = QImage();
    update();
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    const QString scheme = m_source.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        fetch(m_source);
        return;
    }
    if (const QString problem = loadLocal(m_source); !problem.isEmpty())
        failed(m_source, problem);
}

QString LottieAnimation::loadLocal(const QUrl &url) {
    // Only the client's own files: a qrc: resource or a local file.
    const QString path = url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path()
                         : url.isLocalFile()                  ? url.toLocalFile()
                                                              : QString();
    if (path.isEmpty())
        return QStringLiteral("not a file of the client");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    if (file.size() > kMaxBytes)
        return QStringLiteral("larger than %1 bytes").arg(kMaxBytes);
    return play(file.readAll(), url);
}

void LottieAnimation::fetch(const QUrl &url) {
    setStatus(Loading);
    QNetworkAccessManager *network = nullptr;
    if (QQmlEngine *engine = qmlEngine(this))
        network = engine->networkAccessManager(); // the engine's: only the configured hosts
    if (!network) {
        if (!m_network) {
            m_network = new QNetworkAccessManager(this);
            useClientProxies(*m_network);
        }
        network = m_network;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kNetworkTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network->get(request);
    m_reply = reply;
    const auto tooLarge = [reply](qint64 bytes) {
        return bytes > kMaxBytes || reply->bytesAvailable() > kMaxBytes;
    };
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply, url, tooLarge](qint64 received, qint64 total) {
                // The total is -1 while the length is unknown, which passes; the received count
                // and the bytes waiting in the reply then enforce the limit.
                if (!tooLarge(received) && !tooLarge(total))
                    return;
                reply->disconnect(this);
                reply->abort();
                reply->deleteLater();
                failed(url, QStringLiteral("larger than %1 bytes").arg(kMaxBytes));
            });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            failed(url, reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                 : QStringLiteral("status %1").arg(status));
            return;
        }
        // One byte over the limit is enough to tell: with 2097152 allowed, reading 2097153 proves
        // the body too large without taking all of it.
        const QByteArray json = reply->read(kMaxBytes + 1);
        if (json.size() > kMaxBytes) {
            failed(url, QStringLiteral("larger than %1 bytes").arg(kMaxBytes));
            return;
        }
        if (const QString problem = play(json, url); !problem.isEmpty())
            failed(url, problem);
    });
}

// The false passed to rlottie turns off its model cache, so the key, which is the address, never
// brings back older data for the same address.
QString LottieAnimation::play(const QByteArray &json, const QUrl &from) {
    // No resource folder: an animation draws only what it holds itself, never a file it names.
    m_animation = rlottie::Animation::loadFromData(json.toStdString(), from.toString().toStdString(),
                                                   std::string(), false);
    if (!m_animation || m_animation->totalFrame() == 0) {
        m_animation.reset();
        return QStringLiteral("not an animation");
    }
    m_loaded = from;
    const double rate = m_animation->frameRate() > 0 ? m_animation->frameRate() : 30.0;
    // Whole milliseconds: 60 frames a second give 16.67, rounded to 17, and the default rate of 30
    // gives 33.
    m_timer.setInterval(int(std::lround(1000.0 / rate)));
    setStatus(Ready);
    Q_EMIT statusChanged(); // loadedSource may differ with the same status
    advance();
    if (isVisible())
        m_timer.start();
    return {};
}

void LottieAnimation::failed(const QUrl &url, const QString &problem) {
    qCWarning(lcLottie).noquote() << "The animation cannot be shown:" << url.toString(QUrl::RemoveUserInfo)
                                  << QStringLiteral("(%1)").arg(problem);
    // The fallback goes through loadLocal(), so it never touches the network, and one equal to the
    // failed address is not tried twice.
    if (!m_fallback.isEmpty() && url != m_fallback) {
        if (const QString fallbackProblem = loadLocal(m_fallback); fallbackProblem.isEmpty())
            return;
        else
            qCWarning(lcLottie).noquote() << "Its fallback cannot be shown either:" << m_fallback.toString()
                                          << QStringLiteral("(%1)").arg(fallbackProblem);
    }
    setStatus(Error);
}

void LottieAnimation::advance() {
    if (!m_animation)
        return;
    const int total = int(m_animation->totalFrame());
    // m_frame is the next frame to render, so it reaches total after the last one: of 60 frames,
    // 59 is drawn, m_frame becomes 60, and the next tick wraps to 0 or stops.
    if (m_frame >= total) {
        if (!m_loops) {
            m_timer.stop();
            return;
        }
        m_frame = 0;
    }
    // Rendered in device pixels to stay sharp: a 100 by 50 item at ratio 2 gets a 200 by 100
    // image.
    const QSize size = (QSizeF(width(), height()) * (window() ? window()->devicePixelRatio() : 1.0)).toSize();
    if (size.isEmpty()) {
        ++m_frame;
        return;
    }
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels and a reused one still holds the previous frame.
    m_image.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(m_image.bits()), size_t(size.width()),
                             size_t(size.height()), size_t(m_image.bytesPerLine()));
    m_animation->renderSync(size_t(m_frame), surface);
    ++m_frame;
    Q_EMIT frameChanged();
    update();
}

void LottieAnimation::paint(QPainter *painter) {
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_image);
}
