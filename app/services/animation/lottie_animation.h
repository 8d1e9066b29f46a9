#pragma once

#include "core/export.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace rlottie {
class Animation;
}

/// @brief A Lottie animation on screen, drawn by rlottie.
///
/// The source is one of the client's own files (qrc: or file:); it plays from the start when it
/// loads and, with `loops`, again and again. A file that cannot be read or is no animation leaves
/// the item empty (status Error, one log line): an animation never holds up the screen it is on.
class APP_EXPORT LottieAnimation : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool loops READ loops WRITE setLoops NOTIFY loopsChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(int frame READ frame NOTIFY frameChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY statusChanged)
public:
    enum Status { Null, Ready, Error };
    Q_ENUM(Status)

    explicit LottieAnimation(QQuickItem *parent = nullptr);
    ~LottieAnimation() override;

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    [[nodiscard]] bool loops() const { return m_loops; }
    void setLoops(bool loops);
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] int frame() const { return m_frame; }
    [[nodiscard]] int frameCount() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void loopsChanged();
    void statusChanged();
    void frameChanged();

private:
    void load();
    void advance();
    void setStatus(Status status);

    QUrl m_source;
    bool m_loops = true;
    Status m_status = Null;
    int m_frame = 0;
    std::unique_ptr<rlottie::Animation> m_animation;
    QImage m_image;
    QTimer m_timer;
};
