#pragma once

#include "core/export.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace rlottie {
class Animation;
}

/// @brief A Lottie animation on screen, drawn by rlottie.
///
/// The source is one of the client's own files (qrc: or file:) or an http(s) address of the
/// configuration, fetched with a size limit and a time-out; it plays from the start when it loads
/// and, with `loops`, again and again. A source that cannot be read or is no animation gives way to
/// `fallbackSource` (one of the client's own files), or leaves the item empty (status Error, one
/// log line): an animation never holds up the screen it is on.
class APP_EXPORT LottieAnimation : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QUrl fallbackSource READ fallbackSource WRITE setFallbackSource NOTIFY fallbackSourceChanged)
    /// The animation playing: the source, the fallback, or empty.
    Q_PROPERTY(QUrl loadedSource READ loadedSource NOTIFY statusChanged)
    Q_PROPERTY(bool loops READ loops WRITE setLoops NOTIFY loopsChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(int frame READ frame NOTIFY frameChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY statusChanged)
public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit LottieAnimation(QQuickItem *parent = nullptr);
    ~LottieAnimation() override;

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    [[nodiscard]] QUrl fallbackSource() const { return m_fallback; }
    void setFallbackSource(const QUrl &source);
    [[nodiscard]] QUrl loadedSource() const { return m_loaded; }
    [[nodiscard]] bool loops() const { return m_loops; }
    void setLoops(bool loops);
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] int frame() const { return m_frame; }
    [[nodiscard]] int frameCount() const;

    void paint(QPainter *painter) override;

    /// The biggest animation read, from a file or the network.
    static constexpr qint64 kMaxBytes = 2 * 1024 * 1024;
    /// How long a download may go without data before it counts as failed.
    static constexpr int kNetworkTimeoutMs = 5000;

Q_SIGNALS:
    void sourceChanged();
    void fallbackSourceChanged();
    void loopsChanged();
    void statusChanged();
    void frameChanged();

private:
    void load();
    void fetch(const QUrl &url);
    /// Plays @p url's animation from a local file; answers the problem, empty when it plays.
    QString loadLocal(const QUrl &url);
    /// Plays @p json; answers the problem, empty when it plays.
    QString play(const QByteArray &json, const QUrl &from);
    /// @p url could not be shown: the fallback plays, or the item stays empty.
    void failed(const QUrl &url, const QString &problem);
    void advance();
    void setStatus(Status status);

    QUrl m_source;
    QUrl m_fallback;
    QUrl m_loaded;
    QPointer<QNetworkReply> m_reply;
    QNetworkAccessManager *m_network = nullptr; // own one, when no QML engine gives one
    bool m_loops = true;
    Status m_status = Null;
    int m_frame = 0;
    std::unique_ptr<rlottie::Animation> m_animation;
    QImage m_image;
    QTimer m_timer;
};
