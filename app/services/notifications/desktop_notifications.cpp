// The platform-neutral half of the toast service: the queue and the per-toast event handlers. The
// platform files hold the constructor, capabilities(), notify() and removeGroup().
#include "desktop_notifications.h"

#include "core/logging.h"

#include <algorithm>

void DesktopNotifications::show(Toast toast) {
    // A newer toast of a group replaces its older one still waiting: the older would be replaced on
    // screen at once anyway.
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->group != toast.group)
            continue;
        if (!toast.critical || it == m_queue.begin()) {
            *it = std::move(toast);
            return;
        }
        m_queue.erase(it);
        break;
    }
    // An urgent toast waits only for the toast being handed over now and the urgent ones before it.
    if (toast.critical)
        m_queue.insert(
            std::find_if(m_queue.begin(), m_queue.end(), [](const Toast &t) { return !t.critical; }),
            std::move(toast));
    else
        m_queue.push_back(std::move(toast));
    if (!m_draining)
        drain();
}

QCoro::Task<> DesktopNotifications::drain() {
    // One drain at a time; it runs until the queue is empty. No signal is awaited here: a queued
    // signal can be delivered after its waiter moved on, so the queue is the only hand-over.
    m_draining = true;
    while (!m_queue.empty()) {
        const Toast toast = std::move(m_queue.front());
        m_queue.pop_front();
        if (co_await notify(toast)) {
            ++m_shownCount;
            Q_EMIT shown(toast.group);
        }
    }
    m_draining = false;
}

void DesktopNotifications::closeAll() {
    m_queue.clear();
    ++m_generation;
    const QStringList groups = m_groups.keys();
    for (const QString &group : groups)
        removeGroup(group);
    for (const uint id : std::exchange(m_onScreen, {}))
        closeId(id);
    m_handlers.clear();
    m_handlerOrder.clear();
}

void DesktopNotifications::remember(uint id, EventHandler handler) {
    if (!handler)
        return;
    if (!m_handlers.contains(id))
        m_handlerOrder.push_back(id);
    m_handlers.emplace(id, std::move(handler));
    while (m_handlerOrder.size() > size_t(kRememberedToasts)) {
        m_handlers.remove(m_handlerOrder.front());
        m_handlerOrder.pop_front();
    }
}

namespace {
ToastSink *g_sink = nullptr;
} // namespace

ToastSink &ToastSink::global() {
    return g_sink ? *g_sink : DesktopNotifications::global();
}

void ToastSink::setGlobal(ToastSink *sink) {
    g_sink = sink;
}
