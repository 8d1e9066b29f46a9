#include "lottie_animation.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QQuickWindow>

#include <rlottie.h>

#include <cmath>

Q_LOGGING_CATEGORY(lcLottie, "LOTTIE")

namespace {
/// The biggest animation file read: the client's own are a few kilobytes.
constexpr qint64 kMaxBytes = 2 * 1024 * 1024;
} // namespace

LottieAnimation::LottieAnimation(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LottieAnimation::advance);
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

void LottieAnimation::load() {
    m_timer.stop();
    m_animation.reset();
    m_frame = 0;
    m_image = QImage();
    update();
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    // Only the client's own files: a qrc: resource or a local file.
    const QString path = m_source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + m_source.path()
                         : m_source.isLocalFile()                  ? m_source.toLocalFile()
                                                                   : QString();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) {
        qCWarning(lcLottie).noquote() << "The animation cannot be read:" << m_source.toString();
        setStatus(Error);
        return;
    }
    const QByteArray json = file.readAll();
    m_animation =
        rlottie::Animation::loadFromData(json.toStdString(), path.toStdString(), std::string(), false);
    if (!m_animation || m_animation->totalFrame() == 0) {
        qCWarning(lcLottie).noquote() << "Not an animation:" << m_source.toString();
        m_animation.reset();
        setStatus(Error);
        return;
    }
    const double rate = m_animation->frameRate() > 0 ? m_animation->frameRate() : 30.0;
    m_timer.setInterval(int(std::lround(1000.0 / rate)));
    setStatus(Ready);
    advance();
    if (isVisible())
        m_timer.start();
}

void LottieAnimation::advance() {
    if (!m_animation)
        return;
    const int total = int(m_animation->totalFrame());
    if (m_frame >= total) {
        if (!m_loops) {
            m_timer.stop();
            return;
        }
        m_frame = 0;
    }
    const QSize size = (QSizeF(width(), height()) * (window() ? window()->devicePixelRatio() : 1.0)).toSize();
    if (size.isEmpty()) {
        ++m_frame;
        return;
    }
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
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
