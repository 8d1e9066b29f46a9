#include "window_residency.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlEngine>
#include <QQuickWindow>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

WindowResidency::WindowResidency(QQuickWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kReleaseAfterMs);
    connect(&m_timer, &QTimer::timeout, this, &WindowResidency::release);
    if (!window)
        return;
    // Hidden, the render thread drops the scene graph and the graphics context; shown, it builds
    // them again from the items.
    window->setPersistentGraphics(false);
    window->setPersistentSceneGraph(false);
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible)
            m_timer.stop();
        else
            m_timer.start();
    });
}

void WindowResidency::release() {
    m_timer.stop();
    if (!m_window || m_window->isVisible())
        return; // shown meanwhile: everything it holds is in use
    QElapsedTimer clock;
    clock.start();
    // Cached graphics resources and the pictures nothing shows any more.
    m_window->releaseResources();
    if (QQmlEngine *engine = qmlEngine(m_window)) {
        engine->collectGarbage();
        engine->trimComponentCache();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
#if defined(__GLIBC__)
    malloc_trim(0); // the heap's free pages go back to the system
#endif
    const int mappings = pageOutCleanFileMappings();
    ++m_releases;
    qCInfo(lcDesktop).noquote() << QStringLiteral("Hidden: memory given back in %1 ms (%2 file mappings)")
                                       .arg(clock.elapsed())
                                       .arg(mappings);
    Q_EMIT released();
}

int pageOutCleanFileMappings() {
#if defined(Q_OS_LINUX) && defined(MADV_PAGEOUT)
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    int asked = 0;
    // "start-end perms offset dev inode path": only private read-only mappings of real files. Their
    // pages are clean by construction (nothing can have written them), so reclaiming them loses
    // nothing; writable mappings and shared memory (the script heap, memfd and SysV segments) stay.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6)
            continue;
        const QByteArray &perms = fields.at(1);
        const QByteArray &path = fields.at(5);
        if (perms.size() < 4 || perms.at(0) != 'r' || perms.at(1) != '-' || perms.at(3) != 'p' ||
            !path.startsWith('/') || path.startsWith("/memfd:") || path.startsWith("/SYSV") ||
            line.endsWith("(deleted)"))
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        bool okStart = false;
        bool okEnd = false;
        const quintptr start = range.value(0).toULongLong(&okStart, 16);
        const quintptr end = range.value(1).toULongLong(&okEnd, 16);
        if (!okStart || !okEnd || end <= start)
            continue;
        // A refusal (an older kernel) costs nothing: the pages stay as they were.
        if (madvise(reinterpret_cast<void *>(start), end - start, MADV_PAGEOUT) == 0)
            ++asked;
    }
    return asked;
#else
    return 0;
#endif
}
