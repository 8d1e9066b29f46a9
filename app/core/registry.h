#pragma once

#include "controller.h"
#include "export.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

class QQuickWindow;

/// @brief The process-wide service registry: one entry per type, an instance or a lazy factory.
///
/// Rules: the first registration of a type wins (a later put drops its object uninitialised; a later
/// factory is ignored); a lazy factory creates its instance on the first find; a re-creatable factory
/// stays registered after its instance is removed, so the next find makes a new one; permanent entries
/// survive route clean-up. Entries remember the route whose binding registered them, and removeRoute
/// closes (onClose) and releases every non-permanent entry of that route.
///
/// Registered objects are owned by the registry and released with deleteLater, so a view still
/// holding one during a transition never touches freed memory.
class APP_EXPORT Registry : public QObject {
    Q_OBJECT
public:
    Registry();
    ~Registry() override;

    /// The process-wide registry.
    static Registry &global();

    /// Puts @p object under type T unless T is registered; initialises it at once. Answers whether
    /// the object was taken (otherwise it is deleted without being initialised).
    template <class T> bool put(T *object, bool permanent = false) {
        return putObject(typeid(T), T::staticMetaObject.className(), object, permanent);
    }

    /// Registers a lazy factory for T unless T is registered.
    template <class T, class Factory>
    requires std::is_invocable_r_v<T *, Factory>
    bool lazyPut(Factory factory, bool recreatable = false) {
        return putFactory(
            typeid(T), T::staticMetaObject.className(),
            [f = std::move(factory)]() -> QObject * { return f(); }, recreatable);
    }
    /// Registers T's default constructor as a lazy factory.
    template <class T> bool lazyPut(bool recreatable = false) {
        return lazyPut<T>([] { return new T(); }, recreatable);
    }

    /// The instance of T, created by its factory on first use. T must be registered.
    template <class T> T *find() {
        return static_cast<T *>(findObject(typeid(T), T::staticMetaObject.className()));
    }

    /// The instance of T when T is registered (created on first use); null otherwise.
    template <class T> T *findIfRegistered() { return isRegistered<T>() ? find<T>() : nullptr; }

    template <class T> [[nodiscard]] bool isRegistered() const {
        return m_entries.contains(std::type_index(typeid(T)));
    }

    /// Removes T's instance (running its onClose). A re-creatable factory stays unless @p force.
    template <class T> bool remove(bool force = false) { return removeEntry(typeid(T), force); }

    /// The instance registered under a class name, for the views; created from its factory on first
    /// use; null when no such type is registered.
    QObject *findByName(const QString &className);
    [[nodiscard]] bool isRegisteredName(const QString &className) const;

    /// Closes and releases every non-permanent entry that the binding of @p route registered, the
    /// latest registration first.
    void removeRoute(const QString &route);
    /// Closes and releases every entry (end of the process, tests).
    void clear();

    /// While alive, registrations are recorded as belonging to @p route.
    class APP_EXPORT RouteScope {
    public:
        RouteScope(Registry &registry, const QString &route);
        ~RouteScope();
        RouteScope(const RouteScope &) = delete;
        RouteScope &operator=(const RouteScope &) = delete;

    private:
        Registry &m_registry;
        QString m_previous;
    };

    /// The window whose next drawn frame triggers onReady; without one, onReady runs on the next turn
    /// of the event loop.
    void setFrameWindow(QQuickWindow *window);
    /// The main window (null before it exists).
    [[nodiscard]] QQuickWindow *frameWindow() const;

Q_SIGNALS:
    /// Entries were registered or removed (told once per turn of the event loop, after the
    /// registrations of that turn are complete).
    void entriesChanged();

private:
    struct Entry {
        QString name;
        QObject *instance = nullptr;
        std::function<QObject *()> factory;
        bool permanent = false;
        bool recreatable = false;
        QString route;
        quint64 order = 0;
    };

    bool putObject(std::type_index type, const char *name, QObject *object, bool permanent);
    bool putFactory(std::type_index type, const char *name, std::function<QObject *()> factory,
                    bool recreatable);
    QObject *findObject(std::type_index type, const char *name);
    bool removeEntry(std::type_index type, bool force);
    void initialise(QObject *object);
    void close(QObject *object);
    void scheduleReady(Controller *controller);
    void runReady();
    void notifyChanged();

    std::unordered_map<std::type_index, Entry> m_entries;
    QHash<QString, std::type_index> m_names;
    QString m_currentRoute;
    quint64 m_nextOrder = 0;
    QPointer<QQuickWindow> m_frameWindow;
    std::vector<QPointer<Controller>> m_pendingReady;
    bool m_readyScheduled = false;
    bool m_changeQueued = false;
};
