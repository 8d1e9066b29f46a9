#pragma once

#include "export.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

/// @brief One screen of the route table: its QML view, the binding that registers its objects, and how
/// it slides in.
struct APP_EXPORT RouteDefinition {
    QString name;
    QUrl view;
    std::function<void()> binding; // may be empty
    QString transition;            // "slide" (in from the right) or "fade"
    int durationMs = 300;
};

/// @brief Navigation by route name over the route table, and route clean-up in the registry.
///
/// Creating a route runs its binding with the registry's route scope set, so everything the binding
/// registers belongs to that route. When a route leaves the stack its entries are closed: once the
/// view reports that its transition finished, or at once when no view is attached.
class APP_EXPORT Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per process: AppServices.router")
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY navigated)
    Q_PROPERTY(QUrl currentView READ currentView NOTIFY navigated)
    Q_PROPERTY(QString transition READ transition NOTIFY navigated)
    Q_PROPERTY(int transitionDuration READ transitionDuration NOTIFY navigated)
public:
    explicit Router(QObject *parent = nullptr);

    static Router &global();

    void setRoutes(const QList<RouteDefinition> &routes);
    [[nodiscard]] const QList<RouteDefinition> &routes() const { return m_routes; }
    [[nodiscard]] const RouteDefinition *route(const QString &name) const;

    /// Creates the first route.
    void start(const QString &name);
    /// Replaces the current route by @p name: the new route is created first, then the old one is
    /// cleaned up.
    Q_INVOKABLE void offNamed(const QString &name);

    /// The view calls these: it shows routes itself, and reports the end of each transition.
    Q_INVOKABLE void attachView() { m_viewAttached = true; }
    Q_INVOKABLE void transitionFinished();

    [[nodiscard]] QString currentRoute() const { return m_stack.isEmpty() ? QString() : m_stack.last(); }
    [[nodiscard]] QUrl currentView() const;
    [[nodiscard]] QString transition() const;
    [[nodiscard]] int transitionDuration() const;
    [[nodiscard]] QStringList stack() const { return m_stack; }

Q_SIGNALS:
    /// A route was created; @p replace tells whether it replaced the one below.
    void navigated(const QString &route, bool replace);

private:
    void create(const QString &name);
    void disposePending();

    QList<RouteDefinition> m_routes;
    QStringList m_stack;
    QStringList m_pendingDisposal;
    bool m_viewAttached = false;
};
