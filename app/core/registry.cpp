/*
 * Keeps one object per type, either handed over ready-made or built by a factory on first lookup,
 * and drives the lifecycle of those that are controllers. Registration stamps each entry with the
 * current route and a rising order number, and removal by route or of everything uses these to
 * pick and sort what closes. A controller gets onInit at once, onReady after a frame or an event
 * loop turn, and onClose on removal, each at most once.
 */
#include "registry.h"

#include "logging.h"

#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

Registry::Registry() = default;

Registry::~Registry() {
    // Release what is left without running onClose: the process is ending.
    for (auto &[type, entry] : m_entries)
        delete entry.instance;
}

Registry &Registry::global() {
    static Registry *registry = new Registry(); // lives until the process ends
    return *registry;
}

// Takes ownership of the object in either case: a duplicate is deleted here, so after false the
// caller's pointer dangles.
bool Registry::putObject(std::type_index type, const char *name, QObject *object, bool permanent) {
    if (m_entries.contains(type)) {
        // The first registration wins; the newcomer is never initialised.
        delete object;
        return false;
    }
    Entry entry;
    entry.name = QString::fromLatin1(name);
    entry.instance = object;
    entry.permanent = permanent;
    entry.route = m_currentRoute;
    entry.order = m_nextOrder++;
    m_names.insert(entry.name, type);
    m_entries.emplace(type, std::move(entry));
    // Runs after the entry is stored, so onInit can already look up its own type.
    initialise(object);
    notifyChanged();
    return true;
}

bool Registry::putFactory(std::type_index type, const char *name, std::function<QObject *()> factory,
                          bool recreatable) {
    if (m_entries.contains(type))
        return false;
    Entry entry;
    entry.name = QString::fromLatin1(name);
    entry.factory = std::move(factory);
    entry.recreatable = recreatable;
    entry.route = m_currentRoute;
    entry.order = m_nextOrder++;
    m_names.insert(entry.name, type);
    m_entries.emplace(type, std::move(entry));
    notifyChanged();
    return true;
}

QObject *Registry::findObject(std::type_index type, const char *name) {
    const auto it = m_entries.find(type);
    if (it == m_entries.end())
        qFatal("Registry: %s is not registered", name);
    Entry &entry = it->second;
    if (!entry.instance) {
        entry.instance = entry.factory();
        // The instance is stored before onInit runs, so a lookup of the same type from inside it
        // returns this object instead of calling the factory again.
        initialise(entry.instance);
    }
    return entry.instance;
}

QObject *Registry::findByName(const QString &className) {
    const auto it = m_names.constFind(className);
    if (it == m_names.constEnd())
        return nullptr;
    return findObject(*it, qPrintable(className));
}

bool Registry::isRegisteredName(const QString &className) const {
    return m_names.contains(className);
}

// Without force, a recreatable entry loses only its instance: name, factory, route and order stay,
// and the next lookup builds a new object.
bool Registry::removeEntry(std::type_index type, bool force) {
    const auto it = m_entries.find(type);
    if (it == m_entries.end())
        return false;
    QObject *instance = std::exchange(it->second.instance, nullptr);
    if (!it->second.recreatable || force) {
        m_names.remove(it->second.name);
        m_entries.erase(it);
    }
    // Closed after the entry is gone, so onClose that looks the type up again finds it absent.
    if (instance)
        close(instance);
    notifyChanged();
    return true;
}

void Registry::notifyChanged() {
    // Queued: a binding that registers several types is complete before anyone looks again.
    if (std::exchange(m_changeQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the signal, so a change made by a receiver queues another one.
            m_changeQueued = false;
            Q_EMIT entriesChanged();
        },
        Qt::QueuedConnection);
}

void Registry::removeRoute(const QString &route) {
    // Collected first, because removeEntry() may erase from the map being walked. Orders 3, 9 and
    // 5 close as 9, 5, 3.
    std::vector<std::pair<quint64, std::type_index>> doomed;
    for (const auto &[type, entry] : m_entries) {
        if (!entry.permanent && !entry.route.isEmpty() && entry.route == route)
            doomed.emplace_back(entry.order, type);
    }
    // Newest first: what was registered later may use what came before it while it closes (the feed
    // reports the open channel read through the followed-channel controller).
    std::sort(doomed.begin(), doomed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    if (!doomed.empty())
        qCDebug(lcRegistry).noquote() << "Closing" << doomed.size() << "entries of route" << route;
    for (const auto &[order, type] : doomed)
        removeEntry(type, false);
}

void Registry::clear() {
    std::vector<std::pair<quint64, std::type_index>> all;
    for (const auto &[type, entry] : m_entries)
        all.emplace_back(entry.order, type);
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Oldest first, unlike removeRoute(), and forced, so permanent and recreatable entries go too.
    // A type already removed by another's onClose is skipped.
    for (const auto &[order, type] : all)
        removeEntry(type, true);
    m_pendingReady.clear();
}

void Registry::initialise(QObject *object) {
    auto *controller = qobject_cast<Controller *>(object);
    if (!controller || controller->m_initialised)
        return;
    controller->m_initialised = true;
    controller->onInit();
    scheduleReady(controller);
}

// onClose runs immediately, but deletion waits for the event loop, so code still on the call stack
// can finish with the object.
void Registry::close(QObject *object) {
    if (auto *controller = qobject_cast<Controller *>(object); controller && !controller->m_closed) {
        controller->m_closed = true;
        controller->onClose();
    }
    object->deleteLater();
}

void Registry::setFrameWindow(QQuickWindow *window) {
    m_frameWindow = window;
}

void Registry::scheduleReady(Controller *controller) {
    // Controllers added while a run is scheduled join that same run.
    m_pendingReady.emplace_back(controller);
    if (m_readyScheduled)
        return;
    m_readyScheduled = true;
    if (m_frameWindow) {
        // frameSwapped may come from the render thread: queue it back onto this one, once.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(
            m_frameWindow, &QQuickWindow::frameSwapped, this,
            [this, connection] {
                disconnect(*connection);
                runReady();
            },
            Qt::QueuedConnection);
        // Requests a frame; an idle window might otherwise not swap, and onReady would keep
        // waiting.
        m_frameWindow->update();
    } else {
        QTimer::singleShot(0, this, &Registry::runReady);
    }
}

void Registry::runReady() {
    m_readyScheduled = false;
    // The list is taken over whole, so a controller registered during onReady goes into a fresh
    // list with its own scheduled run.
    auto pending = std::exchange(m_pendingReady, {});
    for (const auto &controller : pending) {
        if (controller && !controller->m_readyDone && !controller->m_closed) {
            controller->m_readyDone = true;
            controller->onReady();
        }
    }
}

// Scopes nest: with "b" opened inside "a", entries are stamped "b" until the inner scope ends,
// then "a" again.
Registry::RouteScope::RouteScope(Registry &registry, const QString &route)
    : m_registry(registry)
    , m_previous(std::exchange(registry.m_currentRoute, route)) {}

Registry::RouteScope::~RouteScope() {
    m_registry.m_currentRoute = m_previous;
}

QQuickWindow *Registry::frameWindow() const {
    return m_frameWindow;
}
