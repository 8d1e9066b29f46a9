#pragma once

#include "core/export.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QQuickWindow;

/// @brief What the client gives back while its window is hidden to the tray, and nothing it needs.
///
/// The client spends most of a shift hidden, beside heavier programs. As the window hides, the render
/// thread drops its scene graph and graphics context with their textures, glyph caches and buffers
/// (the window's graphics are not persistent). A while after (kReleaseAfterMs, so a quick hide and
/// show frees and reads back nothing more) it gives back the rest that only drawing needs: pictures
/// nothing shows; the script engine's garbage and unused compiled components; the heap the
/// allocator keeps; and the clean pages of the program's and its libraries' files, which the system
/// reads back on demand (as mobile systems compact the programs in their background). The items,
/// their models and scroll positions stay, so showing the window again draws it as it was: the
/// scene graph is built anew from them in a frame or two. Notices, toasts, counts and the store do not
/// depend on the window and go on as before.
class APP_EXPORT WindowResidency : public QObject {
    Q_OBJECT
public:
    static constexpr int kReleaseAfterMs = 5000;

    /// Watches @p window from now on and makes its graphics non-persistent.
    explicit WindowResidency(QQuickWindow *window, QObject *parent = nullptr);

    /// Gives back now, if the window is still hidden (the timer calls it kReleaseAfterMs after a hide).
    void release();
    /// How often it gave back in this run.
    [[nodiscard]] int releases() const { return m_releases; }
    /// The delay after a hide (tests shorten it).
    void setReleaseAfterMs(int ms) { m_timer.setInterval(ms); }

Q_SIGNALS:
    /// It gave back what it could.
    void released();

private:
    QPointer<QQuickWindow> m_window;
    QTimer m_timer;
    int m_releases = 0;
};

/// Asks the system to reclaim this process's clean pages of read-only file mappings (program and
/// library code and constants) that no other process maps; they are read back when next touched.
/// Answers the number of mappings asked about (0 where the system has no such request).
APP_EXPORT int pageOutCleanFileMappings();
