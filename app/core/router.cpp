/*
 * Keeps the stack of route names and ties each name's registry entries to its place there.
 * Navigation runs the route's binding inside a route scope, changes the stack and only then emits
 * navigated, so listeners that read currentRoute or currentView get the new route. A replaced name
 * waits in m_pendingDisposal until transitionFinished, or is cleaned up at once while no view is
 * attached. The route table has to be set before start, which ends the process on an unknown name.
 */
#include "router.h"

#include "logging.h"
#include "registry.h"

Router::Router(QObject *parent)
    : QObject(parent) {}

Router &Router::global() {
    static Router *router = new Router();
    return *router;
}

void Router::setRoutes(const QList<RouteDefinition> &routes) {
    m_routes = routes;
}

// The pointer goes into m_routes and is good only until setRoutes replaces the table.
const RouteDefinition *Router::route(const QString &name) const {
    for (const auto &r : m_routes) {
        if (r.name == name)
            return &r;
    }
    return nullptr;
}

void Router::create(const QString &name) {
    const RouteDefinition *definition = route(name);
    if (!definition)
        qFatal("Router: no route named %s", qPrintable(name));
    // A route coming back before the old one was cleaned up gets fresh entries, not the old ones.
    if (m_pendingDisposal.removeAll(name) > 0)
        Registry::global().removeRoute(name);
    if (definition->binding) {
        Registry::RouteScope scope(Registry::global(), name);
        definition->binding();
    }
}

void Router::start(const QString &name) {
    create(name);
    m_stack = {name};
    qCInfo(lcRouter).noquote() << "Route" << name;
    Q_EMIT navigated(name, false);
}

void Router::offNamed(const QString &name) {
    if (!route(name)) {
        qCWarning(lcRouter).noquote() << "No route named" << name;
        return;
    }
    create(name);
    if (!m_stack.isEmpty())
        m_pendingDisposal << m_stack.takeLast();
    m_stack << name;
    qCInfo(lcRouter).noquote() << "Route" << name;
    Q_EMIT navigated(name, true);
    if (!m_viewAttached)
        disposePending();
}

void Router::transitionFinished() {
    disposePending();
}

void Router::disposePending() {
    // Emptied before the loop, so a name queued while removeRoute closes objects waits for the
    // next pass.
    const QStringList doomed = std::exchange(m_pendingDisposal, {});
    for (const auto &name : doomed) {
        // A route that came back onto the stack (sign-in, sign-out, sign-in) keeps its entries.
        if (!m_stack.contains(name))
            Registry::global().removeRoute(name);
    }
}

QUrl Router::currentView() const {
    const RouteDefinition *r = route(currentRoute());
    return r ? r->view : QUrl();
}

QString Router::transition() const {
    const RouteDefinition *r = route(currentRoute());
    return r ? r->transition : QString();
}

int Router::transitionDuration() const {
    const RouteDefinition *r = route(currentRoute());
    return r ? r->durationMs : 0;
}
