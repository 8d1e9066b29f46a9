#pragma once

#include "export.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// @brief How large the whole interface is drawn: 80 % to 200 % in the steps browsers use, chosen
/// with Ctrl+= / Ctrl++ (larger), Ctrl+- (smaller) and Ctrl+0 (100 %), and remembered in the user's
/// preferences (a sign-out forgets it with the rest).
///
/// The window's minimum size grows with the zoom, so the screens keep the room they are laid out
/// for; steps whose minimum window would not fit the screen are not offered.
class APP_EXPORT UiZoom : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int percent READ percent NOTIFY changed FINAL)
    Q_PROPERTY(qreal factor READ factor NOTIFY changed FINAL)
public:
    static constexpr auto kPreferenceKey = "ui_zoom";
    static constexpr int kDefault = 100;
    /// The steps offered, smallest first.
    static const QList<int> &steps();

    explicit UiZoom(QObject *parent = nullptr);

    [[nodiscard]] int percent() const { return m_percent; }
    [[nodiscard]] qreal factor() const { return m_percent / 100.0; }

    /// One step larger, one smaller, back to 100 %; each stored at once.
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void reset();
    /// The screen has @p width × @p height for a window whose minimum at 100 % is @p minimumWidth ×
    /// @p minimumHeight: larger steps than fit are not offered (the current one shrinks to fit).
    Q_INVOKABLE void setRoom(qreal width, qreal height, qreal minimumWidth, qreal minimumHeight);
    /// Reads the stored zoom again (a start, a sign-in).
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void changed();

private:
    void setPercent(int percent, bool store);

    int m_percent = kDefault;
    int m_maximum = 200;
};
